#pragma once
// The offset directory shared by the vararray directory layout and the str/bin columns of
// a typedmap: n common::QuicVarint start offsets, then the data; item i runs from offset i to
// offset i + 1, the last one to the end of the data.

#include <cstdint>
#include <optional>
#include <string_view>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/errors.hpp"
#include "qzfastobjects/common/quic_varint.hpp"

namespace qzfastobjects::typed {

using common::ByteSpan;
using common::Bytes;
using common::Result;
using common::WireError;

struct ItemRange {
    std::uint64_t start;
    std::uint64_t end;
    friend bool operator==(const ItemRange&, const ItemRange&) = default;
};

// Start and end of item i, read by stepping over i offsets; none when i is not below
// `count` or the directory ends first. The range is not checked against the data.
std::optional<ItemRange> offset_table_entry(ByteSpan directory, std::uint64_t count,
                                            std::uint64_t data_length, std::uint64_t i);

struct OffsetDirectory {
    ByteSpan directory;
    ByteSpan data;
};

// Splits `bytes` into `count` offsets and the data after them, in one pass. An offset
// running past the end is Truncated; with count above 0, offsets that decrease or pass
// the data are Invalid(`offset_reason`), which must be a string literal.
Result<OffsetDirectory, WireError> split_offset_directory(ByteSpan bytes, std::uint64_t count,
                                                          std::string_view offset_reason);

// Walks the items of a directory in order, one offset read per item, so reading all n
// items costs O(n) where n calls of offset_table_entry would cost O(n^2). The i-th call
// of next() gives what offset_table_entry plus the data bounds check gives for item i.
class OffsetDirectoryCursor {
public:
    OffsetDirectoryCursor(ByteSpan directory, ByteSpan data, std::uint64_t count)
        : directory_(directory), data_(data), count_(count) {}

    // Item `index()` as a slice of the data, then moves on; none for a damaged item or
    // past the end.
    std::optional<ByteSpan> next();
    std::uint64_t index() const { return index_; }

private:
    bool read_offset(std::uint64_t& value);

    ByteSpan directory_;
    ByteSpan data_;
    std::uint64_t count_;
    std::uint64_t index_ = 0;
    std::size_t pos_ = 0;
    std::uint64_t start_ = 0;
    bool broken_ = false;
};

}  // namespace qzfastobjects::typed
