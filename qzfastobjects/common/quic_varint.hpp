#pragma once
// The variable-length integer of RFC 9000 section 16: the top two bits of the first byte
// give the length (1, 2, 4 or 8 bytes), the other bits the value, big-endian. Typed
// layouts, fdmap and the container headers all count and measure with it.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/wire_error.hpp"

namespace qzfastobjects::common {

// Values from here on need more than the 62 bits the form can carry.
inline constexpr std::uint64_t kQuicVarintLimit = std::uint64_t{1} << 62;

struct QuicVarint {
    std::uint64_t value;
    std::size_t length;  // bytes taken on the wire
    friend bool operator==(const QuicVarint&, const QuicVarint&) = default;
};

// Reads the integer at the start of `bytes`; any of the four lengths is accepted, so an
// over-long form reads as the same value. None when the bytes end before it does.
// Inline: directory walks call this once per offset.
inline std::optional<QuicVarint> read_quic_varint(ByteSpan bytes) {
    if (bytes.empty()) return std::nullopt;
    const std::size_t length = std::size_t{1} << (bytes[0] >> 6);
    if (bytes.size() < length) return std::nullopt;
    std::uint64_t value = bytes[0] & 0x3f;
    for (std::size_t i = 1; i < length; ++i) value = (value << 8) | bytes[i];
    return QuicVarint{value, length};
}

// Bytes of the shortest form of `value`; 0 when it is too large for any form.
constexpr std::size_t quic_varint_size(std::uint64_t value) {
    if (value < (std::uint64_t{1} << 6)) return 1;
    if (value < (std::uint64_t{1} << 14)) return 2;
    if (value < (std::uint64_t{1} << 30)) return 4;
    if (value < kQuicVarintLimit) return 8;
    return 0;
}

// Writes the shortest form of `value`, which must be below kQuicVarintLimit, at `at` (room
// for quic_varint_size(value) bytes) and returns the end: for writers that lay out many
// numbers in a buffer sized ahead.
inline std::uint8_t* put_quic_varint(std::uint8_t* at, std::uint64_t value) {
    const std::size_t length = quic_varint_size(value);
    // The length code (0..3) is log2 of the length and sits in the top two bits.
    const unsigned code = length == 1 ? 0 : length == 2 ? 1 : length == 4 ? 2 : 3;
    for (std::size_t i = length; i-- > 0; value >>= 8) at[i] = static_cast<std::uint8_t>(value);
    at[0] = static_cast<std::uint8_t>(at[0] | (code << 6));
    return at + length;
}

// Appends the shortest form of `value`. 2^62 or more is TooLarge and appends nothing.
Result<void, WireError> write_quic_varint(Bytes& out, std::uint64_t value);

}  // namespace qzfastobjects::common
