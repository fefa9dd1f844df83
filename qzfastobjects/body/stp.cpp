#include "qzfastobjects/body/stp.hpp"

#include "qzfastobjects/body/value_payload.hpp"
#include "qzfastobjects/container/parse_header.hpp"
#include "qzfastobjects/container/stored_payload.hpp"
#include "qzfastobjects/container/write_header.hpp"

namespace qzfastobjects::body {

Result<Bytes, WireError> Stp::encode() const {
    const container::StpHeader header{version, compression.value_or(CompressionInfo{})};
    return encode_value_container(payload, header.compression, 8,
                                  [&](Bytes& out) { return container::write_stp_header(header, out); });
}

Result<Stp, WireError> Stp::decode(ByteSpan bytes) {
    const auto [header, header_len] = QZ_TRY(container::parse_stp_header(bytes));
    const auto stored = QZ_TRY(container::read_stored_payload(bytes.subspan(header_len), header.compression));
    return Stp{QZ_TRY(decode_value_payload(stored.bytes())), header.version, header.compression};
}

}  // namespace qzfastobjects::body
