#include "qzfastobjects/body/value_payload.hpp"

#include <atomic>
#include <cstring>

#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

namespace qzfastobjects::body {

using common::Unexpected;

namespace {

using namespace serialization::wire::marker;
constexpr std::uint8_t kEmptyArray = kFixArray;
constexpr std::uint8_t kEmptyMap = kFixMap;

// Set once, as the binding loads, before any body is read.
std::atomic<ReceivedValues> received_values{ReceivedValues::AsReceived};

const SharedBytes& packed_nil() {
    static const SharedBytes nil(Bytes{kNil});
    return nil;
}

}  // namespace

void keep_received_values(ReceivedValues policy) { received_values.store(policy, std::memory_order_relaxed); }

WireError bad_msgpack_payload() { return WireError::invalid(common::kBadMsgpackPayload); }

PackedValue::PackedValue() : packed_(packed_nil()) {}

PackedValue::PackedValue(const Value& value) {
    auto encoding = serialization::encode_value_to_vec(value);
    if (encoding) packed_ = SharedBytes(std::move(*encoding));
    else refused_ = std::make_shared<const Value>(value);
}

PackedValue PackedValue::trusted(SharedBytes packed) {
    PackedValue out;
    out.packed_ = std::move(packed);
    return out;
}

PackedValue PackedValue::refused(Value value) {
    PackedValue out;
    out.packed_ = SharedBytes();
    out.refused_ = std::make_shared<const Value>(std::move(value));
    return out;
}

// Most values arrive as the encoder writes them (every value this module sends does): those
// bytes are kept, found so by the check that reads them anyway. Any other spelling is
// decoded and encoded once, so that what is sent on is what the encoder makes of the value.
Result<PackedValue, WireError> PackedValue::checked(SharedBytes payload) {
    const ReadVerdict verdict = checked_verdict(payload);
    std::optional<PackedValue> kept = settled(std::move(payload), verdict);
    if (!kept) return Unexpected(bad_msgpack_payload());
    return std::move(*kept);
}

std::optional<PackedValue> PackedValue::settled(SharedBytes payload, ReadVerdict verdict) {
    if (verdict == ReadVerdict::Failed) return std::nullopt;
    const bool as_received = received_values.load(std::memory_order_relaxed) == ReceivedValues::AsReceived;
    if (verdict == ReadVerdict::EncoderForm && as_received) return trusted(std::move(payload));
    auto value = serialization::decode_value_exact(payload, false);
    if (!value) return std::nullopt;
    return PackedValue(*value);
}

ReadVerdict checked_verdict(ByteSpan payload) {
    const auto encoder_form = serialization::check_value_encoder_form(payload);
    if (!encoder_form) return ReadVerdict::Failed;
    return *encoder_form ? ReadVerdict::EncoderForm : ReadVerdict::OtherSpelling;
}

Result<ByteSpan, WireError> PackedValue::bytes() const {
    if (refused_) return Unexpected(bad_msgpack_payload());
    return packed_.span();
}

Result<Value, WireError> PackedValue::value() const {
    if (refused_) return *refused_;
    const ByteSpan packed = QZ_TRY(bytes());
    auto value = serialization::decode_value_exact(packed, false);
    if (!value) return Unexpected(bad_msgpack_payload());
    return std::move(*value);
}

// The packed bytes are the encoder's, whose forms of these are one byte each.
bool PackedValue::is_empty_value() const {
    if (refused_ || packed_.size() != 1) return false;
    const std::uint8_t marker = packed_[0];
    return marker == kNil || marker == kEmptyArray || marker == kEmptyMap;
}

std::uint8_t* WireParts::write_to(std::uint8_t* out) const {
    if (!head.empty()) std::memcpy(out, head.data(), head.size());
    out += head.size();
    if (!tail.empty()) std::memcpy(out, tail.data(), tail.size());
    return out + tail.size();
}

Bytes WireParts::joined() const {
    Bytes out(size());
    write_to(out.data());
    return out;
}

}  // namespace qzfastobjects::body
