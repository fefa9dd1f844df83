#include "qzfastobjects/body/value_payload.hpp"

#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/encoder.hpp"

namespace qzfastobjects::body {

using common::Unexpected;

namespace {

constexpr WireError bad_msgpack_payload() { return WireError::invalid("bad msgpack payload"); }

}  // namespace

Result<Value, WireError> decode_value_payload(ByteSpan payload) {
    std::size_t pos = 0;
    auto value = serialization::decode_value(payload.data(), payload.size(), pos);
    if (!value || pos != payload.size()) return Unexpected(bad_msgpack_payload());
    return std::move(value).value();
}

Result<void, WireError> append_value_payload(const Value& value, Bytes& out) {
    const std::size_t start = out.size();
    if (!serialization::encode_value(value, out, 0)) {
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
