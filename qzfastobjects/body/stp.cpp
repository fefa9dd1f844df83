#include "qzfastobjects/body/stp.hpp"

#include "qzfastobjects/body/encode_scratch.hpp"
#include "qzfastobjects/body/value_payload.hpp"
#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/container/parse_header.hpp"
#include "qzfastobjects/container/stored_payload.hpp"
#include "qzfastobjects/container/write_header.hpp"

namespace qzfastobjects::body {

Result<Bytes, WireError> Stp::encode() const {
    const CompressionInfo flags = compression.value_or(CompressionInfo{});
    if (flags.on != 0) {
        const Bytes encoded = QZ_TRY(encode_value_payload(payload));
        Bytes out;
        out.reserve(encoded.size() + 8);
        QZ_TRY(container::write_stp_header({version, flags}, out));
        QZ_TRY(compress::compress_body(flags, encoded, out));
        return out;
    }
    EncodeScratchLease scratch;
    QZ_TRY(container::write_stp_header({version, flags}, scratch.buffer()));
    QZ_TRY(append_value_payload(payload, scratch.buffer()));
    return scratch.exact_copy();
}

Result<Stp, WireError> Stp::decode(ByteSpan bytes) {
    const auto [header, header_len] = QZ_TRY(container::parse_stp_header(bytes));
    const auto stored = QZ_TRY(container::read_stored_payload(bytes.subspan(header_len), header.compression));
    return Stp{QZ_TRY(decode_value_payload(stored.bytes())), header.version, header.compression};
}

}  // namespace qzfastobjects::body
