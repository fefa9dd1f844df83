#pragma once
// vararray: a list of str or bin items, in two layouts.
//   sequential (extension 32): kind byte, count, then per item its length and bytes;
//   directory (extension 33): kind byte, count, count start offsets, then the data.
// The directory layout indexes in O(i) small integers; the sequential one is smaller but
// can only be walked.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/errors.hpp"
#include "qzfastobjects/serialization/value.hpp"
#include "qzfastobjects/typed/offset_table.hpp"

namespace qzfastobjects::typed {

using serialization::Value;

// The kind byte: what the items are. Text items are not checked for UTF-8 here.
enum class VarKind : std::uint8_t { Str = 0, Bin = 1 };

enum class VarLayout : std::uint8_t { Sequential, Directory };

// A validated vararray; every slice borrows the payload.
struct VarArrayView {
    VarKind kind;
    VarLayout layout;
    std::uint64_t count;
    ByteSpan items;      // sequential: everything after the count
    ByteSpan directory;  // directory layout: the offsets
    ByteSpan data;       // directory layout: everything after the offsets
};

// Writers: the finished Value::Ext 32 or 33. An item length or offset of 2^62 or more,
// or a payload above 2^32 - 1 bytes, is TooLarge.
Result<Value, WireError> var_array_seq_bytes(VarKind kind, std::span<const ByteSpan> items);
Result<Value, WireError> var_array_seq_bytes(VarKind kind, std::span<const Bytes> items);
Result<Value, WireError> var_array_seq_bytes(VarKind kind, std::span<const std::string> items);
Result<Value, WireError> var_array_dir_bytes(VarKind kind, std::span<const ByteSpan> items);
Result<Value, WireError> var_array_dir_bytes(VarKind kind, std::span<const Bytes> items);
Result<Value, WireError> var_array_dir_bytes(VarKind kind, std::span<const std::string> items);

// Header readers. Empty payload, a missing or cut count, or (directory) a cut offset:
// Truncated. Kind above 1: Invalid "vararray tag". A count above the bytes after the kind
// byte: Invalid "vararray count exceeds payload". Directory offsets that decrease or pass
// the data: Invalid "vararray offset". Sequential item lengths are checked only by
// indexing.
Result<VarArrayView, WireError> vararray_seq_header(ByteSpan payload);
Result<VarArrayView, WireError> vararray_dir_header(ByteSpan payload);

// Item i as a slice of the payload; none when i is out of range or the item does not lie
// within the payload. Sequential views walk from the first item on every call: use
// VarArrayCursor to read them all.
std::optional<ByteSpan> vararray_item(const VarArrayView& view, std::uint64_t i);

// Reads the items of a view in order in one pass, whichever the layout. The i-th call of
// next() gives exactly what vararray_item(view, i) gives.
class VarArrayCursor {
public:
    explicit VarArrayCursor(const VarArrayView& view);

    std::optional<ByteSpan> next();
    std::uint64_t index() const { return index_; }
    std::uint64_t count() const { return count_; }

private:
    VarLayout layout_;
    std::uint64_t count_;
    std::uint64_t index_ = 0;
    ByteSpan items_;
    std::size_t pos_ = 0;
    bool broken_ = false;
    OffsetDirectoryCursor directory_;
};

}  // namespace qzfastobjects::typed
