/*
 * Reads and writes STP containers. receive_stp parses the STP header, then hands the bytes after
 * it to stored_body, which yields the value bytes, decompressed if needed. The result is an
 * Unsettled Stp whose payload stays nil until settle_checked judges those bytes. wire_parts writes
 * the header and either lends the packed value as the tail or compresses it into the head.
 */
#include "qzfastobjects/body/stp.hpp"

#include "qzfastobjects/body/stored_body.hpp"
#include "qzfastobjects/container/parse_header.hpp"
#include "qzfastobjects/container/write_header.hpp"

namespace qzfastobjects::body {

namespace {

Result<Unsettled<Stp>, WireError> receive_stp(ByteSpan bytes, const SharedBytes* source) {
    // The header length tells where the stored payload starts; a header error returns before the
    // payload is looked at.
    const auto [header, header_len] = QZ_TRY(container::parse_stp_header(bytes));
    SharedBytes stored = QZ_TRY(stored_body(bytes.subspan(header_len), header.compression, source));
    // The payload is left as a default nil PackedValue here; only settling puts the read value in.
    return Unsettled<Stp>{Stp{PackedValue(), header.version, header.compression}, std::move(stored)};
}

}  // namespace

Result<WireParts, WireError> Stp::wire_parts() const {
    // An absent compression is written with a default CompressionInfo.
    const container::StpHeader header{version, compression.value_or(CompressionInfo{})};
    // The 8 is the slack reserved in the head beyond the body size, or alone when the body is
    // lent.
    return value_container_parts(payload, header.compression, 8,
                                 [&](Bytes& out) { return container::write_stp_header(header, out); });
}

Result<Bytes, WireError> Stp::encode() const { return QZ_TRY(wire_parts()).joined(); }

// With no source, the value cannot be kept as a slice of shared bytes.
Result<Stp, WireError> Stp::decode(ByteSpan bytes) { return QZ_TRY(receive_stp(bytes, nullptr)).settle_checked(); }
Result<Stp, WireError> Stp::decode_shared(const SharedBytes& bytes) { return QZ_TRY(receive(bytes)).settle_checked(); }
Result<Unsettled<Stp>, WireError> Stp::receive(const SharedBytes& bytes) { return receive_stp(bytes, &bytes); }

}  // namespace qzfastobjects::body
