#include "qzfastobjects/common/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace qzfastobjects::common {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// What one step of decoding found at a position: a well-formed character of `length` bytes,
// or an ill-formed part of `length` bytes (at least 1) to be replaced as a whole.
struct Step {
    bool valid;
    std::size_t length;
};

// The allowed range of the second byte depends on the lead byte: that is where overlong
// forms, surrogates and code points above U+10FFFF are ruled out. Later continuation bytes
// are always 80..BF.
Step step_at(ByteSpan bytes, std::size_t pos) {
    const std::uint8_t lead = bytes[pos];
    if (lead < 0x80) return {true, 1};

    std::size_t need;
    std::uint8_t second_lo = 0x80, second_hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        if (lead == 0xE0) second_lo = 0xA0;
        if (lead == 0xED) second_hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        if (lead == 0xF0) second_lo = 0x90;
        if (lead == 0xF4) second_hi = 0x8F;
    } else {
        // 80..BF (stray continuation), C0, C1 (always overlong), F5..FF (beyond U+10FFFF).
        return {false, 1};
    }

    const std::size_t available = bytes.size() - pos;
    for (std::size_t i = 1; i < need; ++i) {
        if (i >= available) return {false, i};
        const std::uint8_t b = bytes[pos + i];
        const std::uint8_t lo = i == 1 ? second_lo : 0x80;
        const std::uint8_t hi = i == 1 ? second_hi : 0xBF;
        if (b < lo || b > hi) return {false, i};
    }
    return {true, need};
}

}  // namespace

std::size_t valid_utf8_prefix(ByteSpan bytes) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // Plain ASCII dominates real texts (keys above all): eight bytes per step until a
        // high bit shows, then byte by byte without the full step.
        std::uint64_t word;
        if (bytes.size() - pos >= 8 && (std::memcpy(&word, bytes.data() + pos, 8), (word & kHighBits) == 0)) {
            pos += 8;
            continue;
        }
        if (bytes[pos] < 0x80) {
            ++pos;
            continue;
        }
        const Step step = step_at(bytes, pos);
        if (!step.valid) break;
        pos += step.length;
    }
    return pos;
}

void append_utf8_lossy(std::string& out, ByteSpan bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t good = valid_utf8_prefix(bytes.subspan(pos));
        out.append(as_text(bytes.subspan(pos, good)));
        pos += good;
        if (pos == bytes.size()) break;
        const Step bad = step_at(bytes, pos);
        out.append(kReplacement);
        pos += bad.length;
    }
}

std::string utf8_lossy(ByteSpan bytes) {
    std::string out;
    out.reserve(bytes.size());
    append_utf8_lossy(out, bytes);
    return out;
}

}  // namespace qzfastobjects::common
