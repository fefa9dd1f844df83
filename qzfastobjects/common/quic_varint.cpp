/*
 * Appends the shortest QuicVarint form of a value to a growing buffer.
 */
#include "qzfastobjects/common/quic_varint.hpp"

namespace qzfastobjects::common {

Result<void, WireError> write_quic_varint(Bytes& out, std::uint64_t value) {
    const std::size_t length = quic_varint_size(value);
    if (length == 0) return Unexpected(WireError::too_large());
    const std::size_t at = out.size();
    // Grows the buffer first, so put_quic_varint writes into room already sized.
    out.resize(at + length);
    put_quic_varint(out.data() + at, value);
    return {};
}

}  // namespace qzfastobjects::common
