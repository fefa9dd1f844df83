#pragma once
// Fixed-width big-endian loads and stores for the codec's hot paths. Unlike the generic
// loops in common/bytes.hpp these compile to one load or store plus a byte swap.

#include <bit>
#include <cstdint>
#include <cstring>

namespace qzfastobjects::serialization::be {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);

template <class T>
inline T to_big(T value) {
    if constexpr (std::endian::native == std::endian::big || sizeof(T) == 1) {
        return value;
    } else if constexpr (sizeof(T) == 2) {
        return __builtin_bswap16(value);
    } else if constexpr (sizeof(T) == 4) {
        return __builtin_bswap32(value);
    } else {
        return __builtin_bswap64(value);
    }
}

template <class T>
inline T load(const std::uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return to_big(value);
}

// Writes `value` at `p` and returns the position after it.
template <class T>
inline std::uint8_t* store(std::uint8_t* p, T value) {
    value = to_big(value);
    std::memcpy(p, &value, sizeof value);
    return p + sizeof value;
}

inline std::uint16_t load16(const std::uint8_t* p) { return load<std::uint16_t>(p); }
inline std::uint32_t load32(const std::uint8_t* p) { return load<std::uint32_t>(p); }
inline std::uint64_t load64(const std::uint8_t* p) { return load<std::uint64_t>(p); }

}  // namespace qzfastobjects::serialization::be
