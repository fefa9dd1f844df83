#pragma once
// numarray (extension 31): one dtype tag byte, then the elements back to back,
// little-endian.

#include <cstdint>
#include <span>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/errors.hpp"
#include "qzfastobjects/serialization/value.hpp"
#include "qzfastobjects/typed/dtype.hpp"

namespace qzfastobjects::typed {

using common::ByteSpan;
using serialization::Result;
using serialization::Value;
using serialization::WireError;

// The finished Value::Ext 31. A payload above 2^32 - 1 bytes is TooLarge.
template <FixedElement T>
Result<Value, WireError> num_array(std::span<const T> elements);

// The same from elements already in wire order (for instance bool bytes the caller has
// made 0 or 1): `elements` must hold whole elements of `tag`, else Invalid
// "numarray block length"; a tag that is not fixed-width is Invalid "numarray tag".
Result<Value, WireError> num_array_from_le_bytes(DType tag, ByteSpan elements);

struct NumArrayView {
    ByteSpan elements;  // borrowed from the payload
    DType tag;
    std::size_t width;
    std::size_t size() const { return elements.size() / width; }
    ByteSpan element(std::size_t i) const { return elements.subspan(i * width, width); }
};

// Validates a numarray payload: empty is Truncated, a tag above 11 is Invalid
// "numarray tag", a tail that is not whole elements is Invalid "numarray block length".
Result<NumArrayView, WireError> numarray_header(ByteSpan payload);

extern template Result<Value, WireError> num_array<std::uint8_t>(std::span<const std::uint8_t>);
extern template Result<Value, WireError> num_array<std::int8_t>(std::span<const std::int8_t>);
extern template Result<Value, WireError> num_array<std::uint16_t>(std::span<const std::uint16_t>);
extern template Result<Value, WireError> num_array<std::int16_t>(std::span<const std::int16_t>);
extern template Result<Value, WireError> num_array<std::uint32_t>(std::span<const std::uint32_t>);
extern template Result<Value, WireError> num_array<std::int32_t>(std::span<const std::int32_t>);
extern template Result<Value, WireError> num_array<std::uint64_t>(std::span<const std::uint64_t>);
extern template Result<Value, WireError> num_array<std::int64_t>(std::span<const std::int64_t>);
extern template Result<Value, WireError> num_array<float>(std::span<const float>);
extern template Result<Value, WireError> num_array<double>(std::span<const double>);
extern template Result<Value, WireError> num_array<bool>(std::span<const bool>);
extern template Result<Value, WireError> num_array<U256Bytes>(std::span<const U256Bytes>);

}  // namespace qzfastobjects::typed
