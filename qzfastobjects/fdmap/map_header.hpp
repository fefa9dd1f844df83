#pragma once
// MessagePack map headers as the path editor needs them: read with their byte length, and
// rewritten for a new count without ever shrinking to a smaller class, so an edit that adds
// an entry changes as few bytes as it can.

#include <cstddef>
#include <cstdint>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/fdmap/fdmap_error.hpp"

namespace qzfastobjects::fdmap {

using common::ByteSpan;
using common::Bytes;

struct MapHeader {
    std::uint64_t count;
    std::size_t length;  // 1 (fixmap), 3 (map16) or 5 (map32)
};

// Empty bytes or a cut map16/map32 header: Truncated; a first byte that opens no map:
// Invalid "set_path: not a msgpack map".
Result<MapHeader, WireError> read_map_header(ByteSpan bytes);

// Appends the header for `count` entries in the class of `old_header` or, when the count no
// longer fits there, the next class that holds it. A count above 2^32-1: TooLarge, nothing
// written. The smallest-form writer of the codec does the writing whenever the class
// grows or stays the smallest one.
Result<void, WireError> write_map_header(std::uint8_t old_header, std::uint64_t count, Bytes& out);

// Bytes write_map_header would append; 0 for a count it refuses.
std::size_t map_header_size(std::uint8_t old_header, std::uint64_t count);

}  // namespace qzfastobjects::fdmap
