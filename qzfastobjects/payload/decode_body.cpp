/*
 * Strips a container's header and undoes its compression. decode_body parses the header and copies
 * the stored bytes when the compression flag is off; otherwise it first checks the compression
 * with check_decodable, then hands the bytes to decompress_body.
 */
#include "qzfastobjects/payload/decode_body.hpp"

#include "qzfastobjects/compress/decompress_body.hpp"
#include "qzfastobjects/container/parse_header.hpp"

namespace qzfastobjects::payload {

using common::Unexpected;

Result<void, WireError> check_decodable(const compress::CompressionInfo& compression) {
    if (compression.use_map != 0) return Unexpected(WireError::invalid("pretrained map decompression not implemented"));
    if (compression.alg != 0) return Unexpected(WireError::invalid("unknown compression algorithm code"));
    return {};
}

Result<Bytes, WireError> decode_body(ByteSpan container) {
    if (container.empty()) return Bytes();
    // A single byte is reported as Truncated without calling parse_header.
    if (container.size() == 1) return Unexpected(WireError::truncated());
    const container::ContainerHeader header = QZ_TRY(container::parse_header(container));
    // std::min keeps subspan in range if header_len claims more than the container holds; the
    // payload is then empty.
    const ByteSpan stored = container.subspan(std::min(header.header_len, container.size()));
    if (header.compression().on == 0) return Bytes(stored.begin(), stored.end());
    QZ_TRY(check_decodable(header.compression()));
    const common::SharedBytes payload = QZ_TRY(compress::decompress_body(stored));
    return Bytes(payload.begin(), payload.end());
}

}  // namespace qzfastobjects::payload
