/*
 * Walks a key path down through nested plain MessagePack maps in one byte region, keeping a single
 * running position. descend_maps reads the map header at the current position and hands the first
 * entry's position to find_map_key. find_map_key reads keys and skips sibling values until a
 * string key matches, and the matched value's position becomes the next level's start. The walk
 * stops early when a value is no plain map or a key is missing, and it reports where, so callers
 * can edit at that point.
 */
#include "qzfastobjects/fdmap/map_descent.hpp"

#include "qzfastobjects/fdmap/entry_key.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

namespace qzfastobjects::fdmap {
namespace {

// Steps over map entries until a string key equal to `key`; returns whether it was found,
// `pos` then being at that key's value, otherwise at the end of the map.
Result<bool, WireError> find_map_key(common::ByteSpan region, std::size_t& pos, std::uint64_t count,
                                     std::string_view key) {
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto text = QZ_TRY(read_entry_key(region, pos, kFdmapValueReason));
        // A key that reads as no text never matches, and its value is skipped like any mismatch.
        if (text && *text == key) return true;
        auto skipped = serialization::skip_value(region.data(), region.size(), pos);
        if (!skipped) return Unexpected(fdmap_value_error(skipped.error()));
    }
    return false;
}

}  // namespace

Result<MapDescent, WireError> descend_maps(common::ByteSpan region, std::size_t start, Segments segments,
                                           std::size_t first) {
    std::size_t pos = start;
    for (std::size_t i = first; i < segments.size(); ++i) {
        if (pos >= region.size()) return Unexpected(WireError::truncated());
        if (!serialization::wire::is_map_marker(region[pos])) return MapDescent{MapDescent::Stop::NotMap, i, pos};
        const MapHeader header = QZ_TRY(read_map_header(region.subspan(pos)));
        // Each entry needs at least one byte, so a count above the bytes left after `pos` is
        // refused before the entry loop starts.
        if (header.count > region.size() - pos)
            return Unexpected(WireError::invalid("set_path: msgpack map count exceeds slice"));
        std::size_t cursor = pos + header.length;
        // On a miss the cursor sits at the map's end, which Missing reports as map_end for
        // appending an entry.
        if (!QZ_TRY(find_map_key(region, cursor, header.count, segments[i])))
            return MapDescent{MapDescent::Stop::Missing, i, pos, header, cursor};
        pos = cursor;
    }
    // After the last segment, `pos` must still lie inside the region, at the selected value.
    if (pos >= region.size()) return Unexpected(WireError::truncated());
    return MapDescent{MapDescent::Stop::Found, segments.size(), pos};
}

}  // namespace qzfastobjects::fdmap
