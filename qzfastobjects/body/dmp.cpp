/*
 * Builds, writes and reads DMP containers. receive parses the header and keeps the payload,
 * decompressed or as stored, as the unread value, leaving the Dmp's own PackedValue empty until
 * settled. decode and decode_shared settle at once through settle_checked. make is the only path
 * that checks the schema name. wire_parts writes the header with the payload behind it.
 */
#include "qzfastobjects/body/dmp.hpp"

#include "qzfastobjects/body/stored_body.hpp"
#include "qzfastobjects/container/parse_header.hpp"
#include "qzfastobjects/container/write_header.hpp"

namespace qzfastobjects::body {

using common::Unexpected;

namespace {

// With a null source the stored payload is copied; with a source it becomes a slice of that
// source.
Result<Unsettled<Dmp>, WireError> receive_dmp(ByteSpan bytes, const SharedBytes* source) {
    const auto [header, header_len] = QZ_TRY(container::parse_dmp_header(bytes));
    SharedBytes stored = QZ_TRY(stored_body(bytes.subspan(header_len), header.compression, source));
    // The schema name is copied into an owned string because the parsed header only refers to the
    // input bytes.
    return Unsettled<Dmp>{Dmp{std::string(header.schema_name), PackedValue(), header.version, header.compression,
                              header.schema_kind},
                          std::move(stored)};
}

}  // namespace

Result<Dmp, WireError> Dmp::make(std::string schema_name, PackedValue payload, std::uint64_t version,
                                 std::optional<CompressionInfo> compression, std::uint8_t schema_kind) {
    // Decoding does not apply this check, so a decoded Dmp can carry an empty name.
    if (schema_name.empty()) return Unexpected(WireError::invalid("schema_name must be a non-empty str"));
    return Dmp{std::move(schema_name), std::move(payload), version, compression, schema_kind};
}

Result<WireParts, WireError> Dmp::wire_parts() const {
    // An absent compression is written as a default CompressionInfo.
    const container::DmpHeader header{schema_kind, schema_name, version, compression.value_or(CompressionInfo{})};
    return value_container_parts(payload, header.compression, 16 + schema_name.size(),
                                 [&](Bytes& out) { return container::write_dmp_header(header, out); });
}

Result<Bytes, WireError> Dmp::encode() const { return QZ_TRY(wire_parts()).joined(); }

// Without a source, the settled value cannot borrow from the input, so the stored payload is
// copied.
Result<Dmp, WireError> Dmp::decode(ByteSpan bytes) { return QZ_TRY(receive_dmp(bytes, nullptr)).settle_checked(); }
Result<Dmp, WireError> Dmp::decode_shared(const SharedBytes& bytes) { return QZ_TRY(receive(bytes)).settle_checked(); }
// The bytes serve as their own source, so an uncompressed value stays a slice of them.
Result<Unsettled<Dmp>, WireError> Dmp::receive(const SharedBytes& bytes) { return receive_dmp(bytes, &bytes); }

}  // namespace qzfastobjects::body
