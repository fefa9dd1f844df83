/*
 * Converts a zvisid to and from its 32-byte and 8-byte big-endian forms. Writing puts the id in
 * the last eight bytes of a zero-filled array. Reading the 32-byte form takes a fixed window
 * starting at byte 2, while reading the short form takes every byte after the leading zeros, at
 * any input length.
 */
#include "qzfastobjects/zvis/byte_forms.hpp"

#include <algorithm>

namespace qzfastobjects::zvis {

namespace {

template <std::size_t N>
std::array<std::uint8_t, N> big_endian_tail(std::uint64_t value) {
    std::array<std::uint8_t, N> out{};
    // Eight bytes are written whatever N is, so N must be at least 8; value byte i (least
    // significant first) lands at index N-1-i, so 0x0102 with N=8 ends ...,0x01,0x02.
    for (std::size_t i = 0; i < 8; ++i) out[N - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
    return out;
}

}  // namespace

std::array<std::uint8_t, 32> zvis_to_bytes(std::uint64_t zvisid) { return big_endian_tail<32>(zvisid); }

std::uint64_t zvis_from_bytes(ByteSpan data) {
    if (data.size() < 3) return 0;
    // A 5-byte input gives end 5 and reads bytes 2 to 4 as a three-byte number; a 20-byte input
    // reads bytes 2 to 9.
    const std::size_t end = std::min<std::size_t>(data.size(), 10);
    return common::get_be(data.data() + 2, static_cast<unsigned>(end - 2));
}

std::array<std::uint8_t, 8> zvis_to_bytes_max_short(std::uint64_t zvisid) { return big_endian_tail<8>(zvisid); }

Result<std::uint64_t, ZvisError> zvis_from_bytes_max_short(ByteSpan data) {
    const auto first = std::find_if(data.begin(), data.end(), [](std::uint8_t b) { return b != 0; });
    // Empty or all-zero input gives 0 significant bytes, so the value is 0; twelve bytes with four
    // leading zeros still fit.
    const auto significant = static_cast<std::size_t>(data.end() - first);
    if (significant > 8) return common::Unexpected(ZvisError::out_of_range());
    return common::get_be(data.data() + (data.size() - significant), static_cast<unsigned>(significant));
}

}  // namespace qzfastobjects::zvis
