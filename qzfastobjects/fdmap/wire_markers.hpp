#pragma once
// Marker tests shared by the fdmap readers and editors: which first bytes open an extension
// value or a map, and how long an extension header is.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "qzfastobjects/common/bytes.hpp"

namespace qzfastobjects::fdmap {

using common::ByteSpan;

constexpr bool is_map_marker(std::uint8_t b) { return (b >= 0x80 && b <= 0x8F) || b == 0xDE || b == 0xDF; }

constexpr bool is_ext_marker(std::uint8_t b) { return (b >= 0xC7 && b <= 0xC9) || (b >= 0xD4 && b <= 0xD8); }

// Header bytes up to and including the type byte; 0 for a byte that is no extension marker.
constexpr std::size_t ext_header_length(std::uint8_t marker) {
    switch (marker) {
        case 0xC7: return 3;
        case 0xC8: return 4;
        case 0xC9: return 6;
        case 0xD4: case 0xD5: case 0xD6: case 0xD7: case 0xD8: return 2;
        default: return 0;
    }
}

struct ExtParts {
    std::uint8_t code;
    ByteSpan payload;
    std::size_t total;  // header plus payload
};

// The extension value at the start of `bytes`, read from its header alone; none when the
// first byte is no extension marker or the value runs past the bytes.
inline std::optional<ExtParts> read_ext_parts(ByteSpan bytes) {
    if (bytes.empty()) return std::nullopt;
    const std::size_t header = ext_header_length(bytes[0]);
    if (header == 0 || bytes.size() < header) return std::nullopt;
    std::size_t length = 0;
    if (header == 2) length = std::size_t{1} << (bytes[0] - 0xD4);
    else length = static_cast<std::size_t>(common::get_be(bytes.data() + 1, static_cast<unsigned>(header - 2)));
    if (bytes.size() - header < length) return std::nullopt;
    return ExtParts{bytes[header - 1], bytes.subspan(header, length), header + length};
}

}  // namespace qzfastobjects::fdmap
