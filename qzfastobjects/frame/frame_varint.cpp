/*
 * Reads and writes the frame-header varint. The width comes from the top two bits of the first
 * byte, and the value is the big-endian field with those two bits masked off when reading or set
 * when writing.
 */
#include "qzfastobjects/frame/frame_varint.hpp"

namespace qzfastobjects::frame {
namespace {

// The top two bits of the first byte by width.
constexpr std::uint8_t width_bits(std::size_t width) {
    switch (width) {
        case 2: return 0x00;
        case 3: return 0x40;
        case 5: return 0x80;
        default: return 0xC0;
    }
}

}  // namespace

std::optional<FrameVarint> read_frame_varint(common::ByteSpan bytes) {
    if (bytes.empty()) return std::nullopt;
    const std::size_t width = frame_varint_width(bytes[0]);
    if (bytes.size() < width) return std::nullopt;
    const std::uint64_t field = common::get_be(bytes.data(), static_cast<unsigned>(width));
    const unsigned value_bits = static_cast<unsigned>(width * 8 - 2);
    // Example: the bytes 40 01 00 are width 3; masking the field 0x400100 to its low 22 bits
    // leaves 0x100 = 256.
    return FrameVarint{field & ((std::uint64_t{1} << value_bits) - 1), width};
}

Result<void, WireError> write_frame_varint(common::Bytes& out, std::uint64_t value) {
    const std::size_t width = frame_varint_size(value);
    if (width == 0) return Unexpected(WireError::too_large());
    write_frame_varint_width(out, value, width);
    return {};
}

void write_frame_varint_width(common::Bytes& out, std::uint64_t value, std::size_t width) {
    const std::size_t start = out.size();
    common::put_be(out, value, static_cast<unsigned>(width));
    // put_be leaves the top two bits clear when the width holds the value, so OR-ing in the width
    // code does not disturb the value.
    out[start] |= width_bits(width);
}

}  // namespace qzfastobjects::frame
