#include "qzfastobjects/domain/code_points.hpp"

#include <cstdint>
#include <string>

#include "qzfastobjects/common/utf8.hpp"

namespace qzfastobjects::domain {
namespace {

// `text` is well-formed UTF-8.
std::size_t decode_valid(std::string_view text, char32_t* out) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[pos]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<std::uint8_t>(text[pos + i]) & 0x3F);
        out[count++] = c;
        pos += length;
    }
    return count;
}

}  // namespace

std::size_t write_code_points(std::string_view text, char32_t* out) {
    if (common::is_valid_utf8(text)) return decode_valid(text, out);
    // The repaired text is longer in bytes, but each U+FFFD stands for at least one byte of
    // `text`, so its code points still fit the room.
    return decode_valid(common::utf8_lossy(text), out);
}

void append_code_points(std::string_view text, std::vector<char32_t>& out) {
    const std::size_t start = out.size();
    out.resize(start + text.size());
    out.resize(start + write_code_points(text, out.data() + start));
}

}  // namespace qzfastobjects::domain
