#pragma once
// The variable-length integer of the frame headers. Unlike the QuicVarint of the containers
// its narrowest form is two bytes: the top two bits of the first byte give the width (2, 3,
// 5 or 8 bytes) and the rest of the field, read big-endian, is the value.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/frame/frame_messages.hpp"

namespace qzfastobjects::frame {

// Values from here on need more than the 62 bits the widest form carries.
inline constexpr std::uint64_t kFrameVarintLimit = std::uint64_t{1} << 62;

struct FrameVarint {
    std::uint64_t value;
    std::size_t length;  // bytes taken on the wire
    friend bool operator==(const FrameVarint&, const FrameVarint&) = default;
};

// Bytes of the field whose first byte is `first`.
constexpr std::size_t frame_varint_width(std::uint8_t first) {
    constexpr std::size_t widths[] = {2, 3, 5, 8};
    return widths[first >> 6];
}

// Bytes of the shortest form of `value`; 0 when no form holds it.
constexpr std::size_t frame_varint_size(std::uint64_t value) {
    if (value < (std::uint64_t{1} << 14)) return 2;
    if (value < (std::uint64_t{1} << 22)) return 3;
    if (value < (std::uint64_t{1} << 38)) return 5;
    if (value < kFrameVarintLimit) return 8;
    return 0;
}

// Reads the integer at the start of `bytes`; any width is accepted, so an over-long form
// reads as the same value. None when the bytes end before the field does (the shape of
// common::read_quic_varint, so a common::ByteCursor reads either).
std::optional<FrameVarint> read_frame_varint(common::ByteSpan bytes);

// Appends the shortest form of `value`; 2^62 or more is TooLarge and appends nothing.
Result<void, WireError> write_frame_varint(common::Bytes& out, std::uint64_t value);

// Appends `value` in `width` bytes (2, 3, 5 or 8), a width that holds it. Readers take any
// width, so a writer may spend bytes here to keep a frame off a length that means
// something else.
void write_frame_varint_width(common::Bytes& out, std::uint64_t value, std::size_t width);

// The next width after `width`; the widest stays.
constexpr std::size_t wider_frame_varint(std::size_t width) {
    return width < 3 ? 3 : width < 5 ? 5 : 8;
}

}  // namespace qzfastobjects::frame
