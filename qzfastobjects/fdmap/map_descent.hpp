#pragma once
// Following a key path down through plain MessagePack maps, shared by both path editors.
// Sibling values are stepped over; the value a segment selects is entered, never stepped
// over, so a path through deeply nested maps costs one pass over the bytes, not one pass
// per level.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/fdmap/fdmap_error.hpp"
#include "qzfastobjects/fdmap/map_header.hpp"

namespace qzfastobjects::fdmap {

using Segments = std::span<const std::string_view>;

struct MapDescent {
    enum class Stop : std::uint8_t {
        Found,   // every segment matched; `at` is the selected value
        Missing, // the map at `at` has no string key `segments[segment]`
        NotMap,  // the value at `at` is no plain map, with `segments[segment]` still to follow
    };
    Stop stop;
    std::size_t segment;  // first segment not matched
    std::size_t at;       // position in the region
    MapHeader header{};   // Missing: the header of the map at `at`
    std::size_t map_end = 0;  // Missing: the end of that map
};

// Starts at the value at `start` in `region` and matches segments from `first` on, each
// against the first string key with exactly its bytes. Errors: Truncated, "fdmap msgpack
// value" for a damaged key or sibling value, "set_path: msgpack map count exceeds slice".
Result<MapDescent, WireError> descend_maps(common::ByteSpan region, std::size_t start, Segments segments,
                                           std::size_t first);

}  // namespace qzfastobjects::fdmap
