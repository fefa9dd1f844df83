#include "qzfastobjects/body/dmp.hpp"

#include "qzfastobjects/body/encode_scratch.hpp"
#include "qzfastobjects/body/value_payload.hpp"
#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/container/parse_header.hpp"
#include "qzfastobjects/container/stored_payload.hpp"
#include "qzfastobjects/container/write_header.hpp"

namespace qzfastobjects::body {

using common::Unexpected;

Result<Dmp, WireError> Dmp::make(std::string schema_name, Value payload, std::uint64_t version,
                                 std::optional<CompressionInfo> compression, std::uint8_t schema_kind) {
    if (schema_name.empty()) return Unexpected(WireError::invalid("schema_name must be a non-empty str"));
    return Dmp{std::move(schema_name), std::move(payload), version, compression, schema_kind};
}

Result<Bytes, WireError> Dmp::encode() const {
    const CompressionInfo flags = compression.value_or(CompressionInfo{});
    const container::DmpHeader header{schema_kind, schema_name, version, flags};
    if (flags.on != 0) {
        const Bytes encoded = QZ_TRY(encode_value_payload(payload));
        Bytes out;
        out.reserve(encoded.size() + 16);
        QZ_TRY(container::write_dmp_header(header, out));
        QZ_TRY(compress::compress_body(flags, encoded, out));
        return out;
    }
    EncodeScratchLease scratch;
    QZ_TRY(container::write_dmp_header(header, scratch.buffer()));
    QZ_TRY(append_value_payload(payload, scratch.buffer()));
    return scratch.exact_copy();
}

Result<Dmp, WireError> Dmp::decode(ByteSpan bytes) {
    const auto [header, header_len] = QZ_TRY(container::parse_dmp_header(bytes));
    const auto stored = QZ_TRY(container::read_stored_payload(bytes.subspan(header_len), header.compression));
    Value payload = QZ_TRY(decode_value_payload(stored.bytes()));
    return Dmp{std::string(header.schema_name), std::move(payload), header.version, header.compression,
               header.schema_kind};
}

}  // namespace qzfastobjects::body
