#include "qzfastobjects/serialization/utf8.hpp"

#include <cstring>

namespace qzfastobjects::serialization {
namespace {

bool is_continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed sequence at `p` (lead byte >= 0x80), or 0 when it is not one.
// The second byte's allowed range depends on the lead byte (Unicode table 3-7).
std::size_t sequence_length(const std::uint8_t* p, std::size_t left) {
    const std::uint8_t lead = p[0];
    if (lead < 0xC2 || lead > 0xF4) return 0;
    const std::size_t need = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (left < need) return 0;
    const std::uint8_t second = p[1];
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead == 0xE0) low = 0xA0;
    else if (lead == 0xED) high = 0x9F;
    else if (lead == 0xF0) low = 0x90;
    else if (lead == 0xF4) high = 0x8F;
    if (second < low || second > high) return 0;
    for (std::size_t i = 2; i < need; ++i)
        if (!is_continuation(p[i])) return 0;
    return need;
}

}  // namespace

bool is_valid_utf8(const std::uint8_t* text, std::size_t length) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    const std::uint8_t* p = text;
    const std::uint8_t* const end = text + length;
    while (p != end) {
        // Most keys and text are ASCII: check eight bytes per step until a high bit shows.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (word & kHighBits) break;
            p += 8;
        }
        while (p != end && *p < 0x80) ++p;
        if (p == end) return true;
        const std::size_t n = sequence_length(p, static_cast<std::size_t>(end - p));
        if (n == 0) return false;
        p += n;
    }
    return true;
}

}  // namespace qzfastobjects::serialization
