#pragma once
// Copying the short pieces encoders write by the thousand (keys, short texts, fdmap keys):
// a few fixed-size moves inside [from, from + n) cost less than a call to memcpy.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qzfastobjects::common {

inline constexpr std::size_t kShortCopy = 64;

// Copies n bytes, N <= n <= 2N, as two possibly overlapping moves of N bytes.
template <std::size_t N>
inline void copy_ends(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
    std::uint8_t head[N], tail[N];
    std::memcpy(head, from, N);
    std::memcpy(tail, from + n - N, N);
    std::memcpy(to, head, N);
    std::memcpy(to + n - N, tail, N);
}

// Copies n bytes, n at most kShortCopy.
inline void copy_short(std::uint8_t* to, const void* source, std::size_t n) {
    const auto* from = static_cast<const std::uint8_t*>(source);
    if (n >= 32) {
        copy_ends<32>(to, from, n);
    } else if (n >= 16) {
        copy_ends<16>(to, from, n);
    } else if (n >= 8) {
        copy_ends<8>(to, from, n);
    } else if (n >= 4) {
        copy_ends<4>(to, from, n);
    } else if (n != 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

// Copies n bytes of any length.
inline void copy_bytes(std::uint8_t* to, const void* from, std::size_t n) {
    if (n <= kShortCopy) copy_short(to, from, n);
    else std::memcpy(to, from, n);
}

}  // namespace qzfastobjects::common
