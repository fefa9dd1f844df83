#pragma once
// UTF-8 checking and lossy decoding for byte strings that arrive from the wire and must be
// shown as text (command texts, names, keys). Validity follows the Unicode definition:
// no overlong forms, no surrogates (U+D800..U+DFFF), nothing above U+10FFFF.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "qzfastobjects/common/bytes.hpp"

namespace qzfastobjects::common {

// True when every byte of `bytes` is below 0x80. Inline, and a few loads of a whole word
// for any length, because most texts checked are short ASCII keys: a call and a loop per
// byte would cost more than the check.
inline bool is_ascii(ByteSpan bytes) {
    constexpr std::uint64_t kHigh8 = 0x8080808080808080ULL;
    constexpr std::uint32_t kHigh4 = 0x80808080U;
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    if (n >= 8) {
        // Whole words, the last one overlapping the one before when n is not a multiple of 8.
        std::uint64_t seen = 0, word;
        for (; n > 16; p += 16, n -= 16) {
            std::uint64_t second;
            std::memcpy(&word, p, 8);
            std::memcpy(&second, p + 8, 8);
            seen |= word | second;
            if (seen & kHigh8) return false;
        }
        if (n > 8) {
            std::memcpy(&word, p, 8);
            seen |= word;
        }
        std::memcpy(&word, p + n - 8, 8);
        return ((seen | word) & kHigh8) == 0;
    }
    if (n >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + n - 4, 4);
        return ((head | tail) & kHigh4) == 0;
    }
    if (n == 0) return true;
    // 1 to 3 bytes: the first, the middle and the last cover them all.
    return (p[0] | p[n / 2] | p[n - 1]) < 0x80;
}

// Length of the longest prefix of `bytes` that is well-formed UTF-8; equals bytes.size()
// exactly when the whole string is valid.
std::size_t valid_utf8_prefix(ByteSpan bytes);

// True when `bytes` is well-formed UTF-8 throughout (the empty string included).
inline bool is_valid_utf8(ByteSpan bytes) { return is_ascii(bytes) || valid_utf8_prefix(bytes) == bytes.size(); }
inline bool is_valid_utf8(std::string_view text) { return is_valid_utf8(as_bytes(text)); }

// Decodes `bytes` as UTF-8, replacing each ill-formed part by U+FFFD. The replacement follows
// the "maximal subpart" practice of the Unicode standard (the one WHATWG encoders and most
// languages use): a sequence cut short or broken by an unexpected byte counts as one error
// covering the bytes that could still have started a valid character, and the byte that broke
// it is examined afresh. The result is always valid UTF-8; valid input comes back unchanged.
std::string utf8_lossy(ByteSpan bytes);
inline std::string utf8_lossy(std::string_view text) { return utf8_lossy(as_bytes(text)); }

// Appending form of utf8_lossy, for callers that build a larger text.
void append_utf8_lossy(std::string& out, ByteSpan bytes);

}  // namespace qzfastobjects::common
