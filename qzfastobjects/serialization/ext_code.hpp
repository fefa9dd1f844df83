#pragma once
// MessagePack extension codes that mean something to the system.

#include <cstdint>

namespace qzfastobjects::serialization::ext_code {

inline constexpr std::int8_t kTimestamp = -1;
inline constexpr std::uint8_t kFdmap = 30;
inline constexpr std::uint8_t kNumArray = 31;
inline constexpr std::uint8_t kVarArraySeq = 32;
inline constexpr std::uint8_t kVarArrayDir = 33;
inline constexpr std::uint8_t kTypedMap = 34;
inline constexpr std::uint8_t kBigInt = 35;
inline constexpr std::uint8_t kU256 = 36;
inline constexpr std::uint8_t kBoxed = 37;

// Codes 17..27 and 29 carry opaque byte strings from peers.
constexpr bool is_opaque_bytes(std::uint8_t code) { return (code >= 17 && code <= 27) || code == 29; }

}  // namespace qzfastobjects::serialization::ext_code
