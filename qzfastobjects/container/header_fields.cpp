#include "qzfastobjects/container/header_fields.hpp"

namespace qzfastobjects::container {

using common::Unexpected;

Result<common::QuicVarint, WireError> read_quic_varint(common::ByteSpan bytes) {
    const auto varint = common::read_quic_varint(bytes);
    if (!varint) return Unexpected(WireError::truncated());
    return *varint;
}

Result<LenBytes, WireError> read_len_bytes(common::ByteSpan bytes) {
    const common::QuicVarint length = QZ_TRY(read_quic_varint(bytes));
    // Compared against what is left, never added to the position: a declared length near
    // 2^62 must not wrap.
    if (length.value > bytes.size() - length.length) return Unexpected(WireError::truncated());
    const std::size_t n = static_cast<std::size_t>(length.value);
    return LenBytes{bytes.subspan(length.length, n), length.length + n};
}

}  // namespace qzfastobjects::container
