#pragma once
// Copying the short pieces encoders write by the thousand (keys, short texts, fdmap keys):
// a few fixed-size moves inside [from, from + n) cost less than a call to memcpy.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qzfastobjects::common {

inline constexpr std::size_t kShortCopy = 64;

// Copies n bytes, n at most kShortCopy.
inline void copy_short(std::uint8_t* to, const void* source, std::size_t n) {
    const auto* from = static_cast<const std::uint8_t*>(source);
    if (n >= 32) {
        std::uint8_t head[32], tail[32];
        std::memcpy(head, from, 32);
        std::memcpy(tail, from + n - 32, 32);
        std::memcpy(to, head, 32);
        std::memcpy(to + n - 32, tail, 32);
    } else if (n >= 16) {
        std::uint8_t head[16], tail[16];
        std::memcpy(head, from, 16);
        std::memcpy(tail, from + n - 16, 16);
        std::memcpy(to, head, 16);
        std::memcpy(to + n - 16, tail, 16);
    } else if (n >= 8) {
        std::uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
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
