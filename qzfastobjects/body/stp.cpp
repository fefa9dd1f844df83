#include "qzfastobjects/body/stp.hpp"

#include "qzfastobjects/body/stored_body.hpp"
#include "qzfastobjects/container/parse_header.hpp"
#include "qzfastobjects/container/write_header.hpp"

namespace qzfastobjects::body {

namespace {

Result<Stp, WireError> decode_stp(ByteSpan bytes, const SharedBytes* source, ValueCheck check) {
    const auto [header, header_len] = QZ_TRY(container::parse_stp_header(bytes));
    SharedBytes stored = QZ_TRY(stored_body(bytes.subspan(header_len), header.compression, source));
    return Stp{QZ_TRY(packed_payload(std::move(stored), check)), header.version, header.compression};
}

}  // namespace

Result<WireParts, WireError> Stp::wire_parts() const {
    const container::StpHeader header{version, compression.value_or(CompressionInfo{})};
    return value_container_parts(payload, header.compression, 8,
                                 [&](Bytes& out) { return container::write_stp_header(header, out); });
}

Result<Bytes, WireError> Stp::encode() const { return QZ_TRY(wire_parts()).joined(); }

Result<Stp, WireError> Stp::decode(ByteSpan bytes) { return decode_stp(bytes, nullptr, ValueCheck::WhenRead); }
Result<Stp, WireError> Stp::decode_shared(const SharedBytes& bytes, ValueCheck check) {
    return decode_stp(bytes, &bytes, check);
}

}  // namespace qzfastobjects::body
