#pragma once
// One column of a typedmap, built and owned, waiting for build_typed_map.

#include <cstdint>
#include <span>
#include <string>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/errors.hpp"
#include "qzfastobjects/typed/dtype.hpp"
#include "qzfastobjects/typed/vararray.hpp"

namespace qzfastobjects::typed {

struct TypedColumn {
    Bytes region;         // the column's bytes as they go on the wire
    std::uint64_t count;  // elements in the column
    DType tag;
};

// Fixed-width column: the elements little-endian. No size limit of its own; the map's
// payload limit covers it.
template <FixedElement T>
TypedColumn typed_column_from_slice(std::span<const T> elements);

// Fixed-width column from elements already in wire order; `elements` must hold whole
// elements of a fixed-width `tag`, else Invalid "typedmap num region length" or
// "typedmap tag".
Result<TypedColumn, WireError> typed_column_from_le_bytes(DType tag, ByteSpan elements);

// str (kind Str, tag 12) or bin (kind Bin, tag 13) column: the start offsets 0, l0,
// l0 + l1, ... as QuicVarints, then the items. An offset of 2^62 or more is TooLarge.
Result<TypedColumn, WireError> typed_var_column_from_slice(VarKind kind, std::span<const ByteSpan> items);
Result<TypedColumn, WireError> typed_var_column_from_slice(VarKind kind, std::span<const Bytes> items);
Result<TypedColumn, WireError> typed_var_column_from_slice(VarKind kind, std::span<const std::string> items);

extern template TypedColumn typed_column_from_slice<std::uint8_t>(std::span<const std::uint8_t>);
extern template TypedColumn typed_column_from_slice<std::int8_t>(std::span<const std::int8_t>);
extern template TypedColumn typed_column_from_slice<std::uint16_t>(std::span<const std::uint16_t>);
extern template TypedColumn typed_column_from_slice<std::int16_t>(std::span<const std::int16_t>);
extern template TypedColumn typed_column_from_slice<std::uint32_t>(std::span<const std::uint32_t>);
extern template TypedColumn typed_column_from_slice<std::int32_t>(std::span<const std::int32_t>);
extern template TypedColumn typed_column_from_slice<std::uint64_t>(std::span<const std::uint64_t>);
extern template TypedColumn typed_column_from_slice<std::int64_t>(std::span<const std::int64_t>);
extern template TypedColumn typed_column_from_slice<float>(std::span<const float>);
extern template TypedColumn typed_column_from_slice<double>(std::span<const double>);
extern template TypedColumn typed_column_from_slice<bool>(std::span<const bool>);
extern template TypedColumn typed_column_from_slice<U256Bytes>(std::span<const U256Bytes>);

}  // namespace qzfastobjects::typed
