#include "qzfastobjects/body/dmp.hpp"

#include "qzfastobjects/body/value_payload.hpp"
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
    const container::DmpHeader header{schema_kind, schema_name, version, compression.value_or(CompressionInfo{})};
    return encode_value_container(payload, header.compression, 16,
                                  [&](Bytes& out) { return container::write_dmp_header(header, out); });
}

Result<Dmp, WireError> Dmp::decode(ByteSpan bytes) {
    const auto [header, header_len] = QZ_TRY(container::parse_dmp_header(bytes));
    const auto stored = QZ_TRY(container::read_stored_payload(bytes.subspan(header_len), header.compression));
    Value payload = QZ_TRY(decode_value_payload(stored.bytes()));
    return Dmp{std::string(header.schema_name), std::move(payload), header.version, header.compression,
               header.schema_kind};
}

}  // namespace qzfastobjects::body
