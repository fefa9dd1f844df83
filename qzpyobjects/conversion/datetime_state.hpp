#pragma once
// The ten bytes a datetime pickles its fields as (the state __reduce__ gives, which the class
// takes back without parsing arguments): the year in two bytes, month, day, hour, minute,
// second, then the microsecond in three bytes, all big-endian. A datetime is read through it
// without calling its methods, and made from it in one call.

#include <array>
#include <cstddef>
#include <cstdint>

#include "qzfastobjects/serialization/civil_time.hpp"

namespace qzpyobjects::conversion {

inline constexpr std::size_t kDatetimeStateSize = 10;

inline std::array<char, kDatetimeStateSize> pack_datetime_state(const qzfastobjects::serialization::CivilTime& t) {
    const auto year = static_cast<std::uint16_t>(t.year);
    const std::uint32_t micros = t.microsecond;
    return {static_cast<char>(year >> 8),  static_cast<char>(year & 0xFF), static_cast<char>(t.month),
            static_cast<char>(t.day),      static_cast<char>(t.hour),      static_cast<char>(t.minute),
            static_cast<char>(t.second),   static_cast<char>(micros >> 16), static_cast<char>(micros >> 8 & 0xFF),
            static_cast<char>(micros & 0xFF)};
}

// The month byte's top bit is the fold of later protocols: not part of the month.
inline qzfastobjects::serialization::CivilTime unpack_datetime_state(const std::uint8_t* b) {
    return {static_cast<std::int32_t>(b[0] << 8 | b[1]),
            static_cast<std::uint8_t>(b[2] & 0x7F),
            b[3],
            b[4],
            b[5],
            b[6],
            std::uint32_t{b[7]} << 16 | std::uint32_t{b[8]} << 8 | b[9]};
}

}  // namespace qzpyobjects::conversion
