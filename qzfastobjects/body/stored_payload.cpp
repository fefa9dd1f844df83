/*
 * Gets a container's payload bytes and converts MessagePack values to and from them. PayloadBytes
 * holds either a span borrowed from the stored bytes or Bytes owned after decompression.
 * read_stored_payload picks one of the two from the compression flags. The value helpers report
 * any failure as "bad msgpack payload".
 */
#include "qzfastobjects/body/stored_payload.hpp"

#include "qzfastobjects/compress/decompress_body.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/encoder.hpp"

namespace qzfastobjects::body {

using common::Unexpected;

namespace {

constexpr WireError bad_msgpack_payload() { return WireError::invalid("bad msgpack payload"); }

}  // namespace

ByteSpan PayloadBytes::view() const {
    if (const auto* stored = std::get_if<ByteSpan>(&bytes_)) return *stored;
    return std::get<Bytes>(bytes_);
}

// Owned bytes are moved out; borrowed bytes are copied.
Bytes PayloadBytes::take() && {
    if (auto* owned = std::get_if<Bytes>(&bytes_)) return std::move(*owned);
    const ByteSpan stored = std::get<ByteSpan>(bytes_);
    return Bytes(stored.begin(), stored.end());
}

Result<PayloadBytes, WireError> read_stored_payload(ByteSpan stored, const CompressionInfo& flags) {
    // With compression off, the other flags are not looked at and the bytes are lent without a
    // copy.
    if (flags.on == 0) return PayloadBytes::borrowed(stored);
    // The map flag is checked before the algorithm, so a map with an unknown algorithm reports the
    // map error.
    if (flags.use_map != 0) return Unexpected(WireError::invalid("pretrained map decompression not implemented"));
    if (flags.alg != 0) return Unexpected(WireError::invalid("unknown compression algorithm code"));
    return PayloadBytes::owned(QZ_TRY(compress::decompress_body(stored)));
}

Result<Value, WireError> decode_value_payload(ByteSpan payload) {
    std::size_t pos = 0;
    auto value = serialization::decode_value(payload.data(), payload.size(), pos);
    // Exactly one value must cover the whole payload. For example, in a 3-byte payload whose value
    // ends at position 2, the trailing byte makes it invalid.
    if (!value || pos != payload.size()) return Unexpected(bad_msgpack_payload());
    return std::move(value).value();
}

Result<void, WireError> append_value_payload(const Value& value, Bytes& out) {
    const std::size_t start = out.size();
    if (!serialization::encode_value(value, out, 0)) {
        // Cuts off any partial output, so whatever was already in the buffer before the call stays
        // as it was.
        out.resize(start);
        return Unexpected(bad_msgpack_payload());
    }
    return {};
}

Result<Bytes, WireError> encode_value_payload(const Value& value) {
    auto encoded = serialization::encode_value_to_vec(value);
    if (!encoded) return Unexpected(bad_msgpack_payload());
    return std::move(encoded).value();
}

}  // namespace qzfastobjects::body
