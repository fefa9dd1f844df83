/*
 * Reads and rewrites MessagePack map headers for the path editors. read_map_header returns a
 * header's count and its byte length. write_map_header and map_header_size take the larger of the
 * old header's class and the smallest class for the new count, so a header never shrinks. When
 * that choice equals the smallest form, the codec's writer does the writing; otherwise the kept
 * class's marker is written by hand, followed by a big-endian count.
 */
#include "qzfastobjects/fdmap/map_header.hpp"

#include <algorithm>
#include <limits>

#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

namespace qzfastobjects::fdmap {
namespace {

namespace wire = serialization::wire;

// Header length of the class an old header byte stands for, which also orders the classes;
// any byte that is neither a fixmap nor a map32 stands for the map16 class.
constexpr std::size_t class_length(std::uint8_t header) {
    const std::size_t length = wire::map_header_length(header);
    return length == 0 ? wire::map_header_length(wire::marker::kMap16) : length;
}

std::size_t smallest_length(std::uint64_t count) { return wire::length_size(wire::kMapForms, count); }

}  // namespace

Result<MapHeader, WireError> read_map_header(ByteSpan bytes) {
    if (bytes.empty()) return Unexpected(WireError::truncated());
    const std::size_t length = wire::map_header_length(bytes[0]);
    if (length == 0) return Unexpected(WireError::invalid("set_path: not a msgpack map"));
    if (bytes.size() < length) return Unexpected(WireError::truncated());
    return MapHeader{wire::read_length(wire::kMapForms, bytes.data(), length), length};
}

std::size_t map_header_size(std::uint8_t old_header, std::uint64_t count) {
    if (count > std::numeric_limits<std::uint32_t>::max()) return 0;
    // Example: an old map16 header (3 bytes) with count 2 (smallest 1) gives 3 and keeps the
    // class; an old fixmap with count 16 gives 3 and grows to map16.
    return std::max(class_length(old_header), smallest_length(count));
}

Result<void, WireError> write_map_header(std::uint8_t old_header, std::uint64_t count, Bytes& out) {
    const std::size_t length = map_header_size(old_header, count);
    if (length == 0) return Unexpected(WireError::too_large());
    if (length == smallest_length(count)) {
        serialization::write_map_header(out, static_cast<std::uint32_t>(count));
    } else {
        // Only a kept map16 or map32 larger than needed reaches here, and the count fills the
        // remaining 2 or 4 bytes.
        out.push_back(length == 5 ? wire::kMapForms.m32 : wire::kMapForms.m16);
        common::put_be(out, count, static_cast<unsigned>(length - 1));
    }
    return {};
}

}  // namespace qzfastobjects::fdmap
