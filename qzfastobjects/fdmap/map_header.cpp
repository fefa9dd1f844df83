#include "qzfastobjects/fdmap/map_header.hpp"

#include <algorithm>
#include <limits>

#include "qzfastobjects/serialization/encoder.hpp"

namespace qzfastobjects::fdmap {
namespace {

constexpr std::uint8_t kMap16 = 0xDE;
constexpr std::uint8_t kMap32 = 0xDF;

// Header length of the class an old header byte stands for, which also orders the classes;
// only a fixmap byte keeps the one-byte class.
constexpr std::size_t class_length(std::uint8_t header) {
    return header == kMap32 ? 5 : (header >= 0x80 && header <= 0x8F) ? 1 : 3;
}

constexpr std::size_t smallest_length(std::uint64_t count) {
    return count < 16 ? 1 : count < 0x10000 ? 3 : 5;
}

}  // namespace

Result<MapHeader, WireError> read_map_header(ByteSpan bytes) {
    if (bytes.empty()) return Unexpected(WireError::truncated());
    const std::uint8_t first = bytes[0];
    if (first >= 0x80 && first <= 0x8F) return MapHeader{first & 0x0Fu, 1};
    if (first == kMap16 || first == kMap32) {
        const std::size_t length = first == kMap32 ? 5 : 3;
        if (bytes.size() < length) return Unexpected(WireError::truncated());
        return MapHeader{common::get_be(bytes.data() + 1, static_cast<unsigned>(length - 1)), length};
    }
    return Unexpected(WireError::invalid("set_path: not a msgpack map"));
}

std::size_t map_header_size(std::uint8_t old_header, std::uint64_t count) {
    if (count > std::numeric_limits<std::uint32_t>::max()) return 0;
    return std::max(class_length(old_header), smallest_length(count));
}

Result<void, WireError> write_map_header(std::uint8_t old_header, std::uint64_t count, Bytes& out) {
    const std::size_t length = map_header_size(old_header, count);
    if (length == 0) return Unexpected(WireError::too_large());
    if (length == smallest_length(count)) {
        serialization::write_map_header(out, static_cast<std::uint32_t>(count));
    } else {
        out.push_back(length == 5 ? kMap32 : kMap16);
        common::put_be(out, count, static_cast<unsigned>(length - 1));
    }
    return {};
}

}  // namespace qzfastobjects::fdmap
