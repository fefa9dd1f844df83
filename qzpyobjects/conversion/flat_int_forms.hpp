#pragma once
// wire::put_int and wire::put_uint without a branch on the sign or the width. A list of
// numbers of mixed signs or widths makes every branch of those a coin toss, and a
// mispredicted branch costs more than writing the number. Here the form is looked up from
// the sign and the bit width, and the marker and all eight value bytes are stored whatever
// the form takes: the room must be kMaxHeader bytes even for a one-byte form. The markers
// and the room are wire_forms.hpp's; the widths are derived again here, and a test holds
// every form to wire::put_int and wire::put_uint at every boundary.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "qzfastobjects/serialization/big_endian.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

namespace qzpyobjects::conversion {

namespace flat_int {

namespace marker = qzfastobjects::serialization::wire::marker;

struct Form {
    std::uint8_t marker;    // 0 for the fix forms, whose marker is the value's low byte
    std::uint8_t fix_mask;  // 0xFF for the fix forms, else 0
    std::uint8_t shift;     // 64 - 8 * value bytes, 0 for the fix forms
    std::uint8_t size;      // the whole form, marker included
};

constexpr Form sized(std::uint8_t mark, unsigned value_bytes) {
    return {mark, 0, static_cast<std::uint8_t>(64 - 8 * value_bytes), static_cast<std::uint8_t>(1 + value_bytes)};
}
constexpr Form kFix{0, 0xFF, 0, 1};

// The form of a number whose magnitude (the value itself, or ~value for a negative) has
// `width` significant bits. A negative form holds one bit less of magnitude than the
// unsigned form of the same size, and a negative fix int only five.
constexpr Form form_of(bool negative, unsigned width) {
    if (!negative) {
        return width <= 7    ? kFix
               : width <= 8  ? sized(marker::kUInt8, 1)
               : width <= 16 ? sized(marker::kUInt16, 2)
               : width <= 32 ? sized(marker::kUInt32, 4)
                             : sized(marker::kUInt64, 8);
    }
    return width <= 5    ? kFix
           : width <= 7  ? sized(marker::kInt8, 1)
           : width <= 15 ? sized(marker::kInt16, 2)
           : width <= 31 ? sized(marker::kInt32, 4)
                         : sized(marker::kInt64, 8);
}

// Indexed by sign * 65 + width.
inline constexpr auto kForms = [] {
    std::array<Form, 2 * 65> forms{};
    for (unsigned width = 0; width <= 64; ++width) {
        forms[width] = form_of(false, width);
        forms[65 + width] = form_of(true, width);
    }
    return forms;
}();

static_assert(kForms[64].size == qzfastobjects::serialization::wire::kMaxHeader &&
                  kForms[65 + 64].size == qzfastobjects::serialization::wire::kMaxHeader,
              "the widest form fills the room that wire_forms.hpp asks for");

// `negative` is 1 when `bits` hold a negative int64, else 0.
inline std::uint8_t* put(std::uint8_t* p, std::uint64_t bits, std::uint64_t negative) {
    const std::uint64_t magnitude = bits ^ (0 - negative);
    const Form form = kForms[negative * 65 + static_cast<unsigned>(std::bit_width(magnitude))];
    p[0] = static_cast<std::uint8_t>(form.marker | (static_cast<std::uint8_t>(bits) & form.fix_mask));
    const std::uint64_t value = qzfastobjects::serialization::be::to_big(bits << form.shift);
    std::memcpy(p + 1, &value, sizeof value);
    return p + form.size;
}

}  // namespace flat_int

// A fix int (-32 to 127) is one byte and skips the lookup: a list of small numbers takes that
// branch every time, and one of wider numbers never does.
inline std::uint8_t* put_int_flat(std::uint8_t* p, std::int64_t v) {
    if (static_cast<std::uint64_t>(v) + 32 < 32 + 128) {
        p[0] = static_cast<std::uint8_t>(v);
        return p + 1;
    }
    return flat_int::put(p, static_cast<std::uint64_t>(v), static_cast<std::uint64_t>(v) >> 63);
}

inline std::uint8_t* put_uint_flat(std::uint8_t* p, std::uint64_t v) {
    if (v < 128) {
        p[0] = static_cast<std::uint8_t>(v);
        return p + 1;
    }
    return flat_int::put(p, v, 0);
}

}  // namespace qzpyobjects::conversion
