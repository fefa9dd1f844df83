#include "qzfastobjects/common/quic_varint.hpp"

namespace qzfastobjects::common {

Result<void, WireError> write_quic_varint(Bytes& out, std::uint64_t value) {
    const std::size_t length = quic_varint_size(value);
    if (length == 0) return Unexpected(WireError::too_large());
    // The length code (0..3) is log2 of the length and sits in the top two bits.
    const std::uint64_t code = length == 1 ? 0 : length == 2 ? 1 : length == 4 ? 2 : 3;
    const std::size_t at = out.size();
    common::put_be(out, value, static_cast<unsigned>(length));
    out[at] |= static_cast<std::uint8_t>(code << 6);
    return {};
}

}  // namespace qzfastobjects::common
