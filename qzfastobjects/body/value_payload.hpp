#pragma once
// The one MessagePack value that STP and DMP carry, held as its packed bytes: a body made
// from a value is encoded once and then only lent, and a body read from the wire is checked
// once and kept as it came when that is how the encoder writes its value (else encoded
// anew). C++ callers still give and take a Value.

#include <cstddef>
#include <memory>
#include <optional>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/shared_bytes.hpp"
#include "qzfastobjects/common/wire_error.hpp"
#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/compress/compression_info.hpp"
#include "qzfastobjects/serialization/read_verdict.hpp"
#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::body {

using common::ByteSpan;
using common::Bytes;
using common::Result;
using common::SharedBytes;
using common::WireError;
using compress::CompressionInfo;
using serialization::ReadVerdict;
using serialization::Value;

// Exactly one valid MessagePack value, or a value the encoder refused (nested too deep,
// say). A refused one is kept as a Value, not reported when made: its container fails only
// where it is written ("bad msgpack payload"), and it still reads back, as a body always has.
class PackedValue {
public:
    PackedValue();  // nil
    // Encodes `value`; one the encoder refuses is kept refused, as a copy.
    explicit PackedValue(const Value& value);
    // Bytes known to hold exactly one value as the encoder writes it; the caller made sure.
    static PackedValue trusted(SharedBytes packed);
    static PackedValue refused(Value value);
    // Exactly one value filling `payload` (text stays text, the byte-string extension codes
    // read as bytes); anything else is "bad msgpack payload". Bytes as the encoder writes
    // that value are kept, not copied; others become the encoder's bytes of the value, or
    // the value refused when the encoder refuses it (nested too deep).
    static Result<PackedValue, WireError> checked(SharedBytes payload);
    // The value `payload` holds as one reading of it judged: kept as it came (EncoderForm),
    // encoded anew from these bytes (OtherSpelling), or nothing (Failed, and bytes that turn
    // out to be no value after all).
    static std::optional<PackedValue> settled(SharedBytes payload, ReadVerdict verdict);

    bool is_refused() const { return refused_ != nullptr; }
    // The packed value; "bad msgpack payload" when refused.
    Result<ByteSpan, WireError> bytes() const;
    const SharedBytes& shared() const { return packed_; }
    // The value decoded (a refused one as kept).
    Result<Value, WireError> value() const;
    // The value kept when refused, else null.
    const Value* refused_value() const { return refused_.get(); }
    // nil, [] or {}.
    bool is_empty_value() const;

    friend bool operator==(const PackedValue& a, const PackedValue& b) {
        if (a.is_refused() || b.is_refused()) return a.is_refused() && b.is_refused() && *a.refused_ == *b.refused_;
        return a.packed_ == b.packed_;
    }

private:
    SharedBytes packed_;
    std::shared_ptr<const Value> refused_;
};

WireError bad_msgpack_payload();

// What a body keeps of a value read from the wire already as the encoder writes it: the
// bytes as they came, or the encoder's bytes of the value decoded. The binding's two-step
// copy, the reference its direct roads are held to, asks for EncodedAnew as it loads, so that
// what it sends on is what its encoder makes of each value, never the bytes the check let
// through.
enum class ReceivedValues { AsReceived, EncodedAnew };
void keep_received_values(ReceivedValues policy);

// The core's own reading of a received value, for holders that read none themselves: one
// pass of the form tee that builds nothing.
ReadVerdict checked_verdict(ByteSpan payload);

// A container read from the wire whose value is still to be read: its payload stays nil
// until a verdict on `value` (decompressed already) settles it.
template <class Container>
struct Unsettled {
    Container container;
    SharedBytes value;

    // The container with its value as PackedValue::settled keeps it; none when nothing is kept.
    std::optional<Container> settle(ReadVerdict verdict) && {
        std::optional<PackedValue> payload = PackedValue::settled(std::move(value), verdict);
        if (!payload) return std::nullopt;
        container.payload = std::move(*payload);
        return std::move(container);
    }
    // settle by the core's own reading; a value that is none is "bad msgpack payload".
    Result<Container, WireError> settle_checked() && {
        const ReadVerdict verdict = checked_verdict(value);
        std::optional<Container> settled = std::move(*this).settle(verdict);
        if (!settled) return common::Unexpected(bad_msgpack_payload());
        return std::move(*settled);
    }
};

// The parts a container is written from: a small head written here and a tail lent by the
// body, so a frame can copy each byte of the body once. The tail stays valid while the body
// that lent it is neither changed nor dropped.
struct WireParts {
    Bytes head;
    ByteSpan tail;

    std::size_t size() const { return head.size() + tail.size(); }
    // Writes size() bytes at `out` and returns the end.
    std::uint8_t* write_to(std::uint8_t* out) const;
    Bytes joined() const;
};

// A container whose payload is `body` (ITP bytes, or an STP or DMP value): stored as is, the
// header is written and the body lent; compressed, the header and the compressed body are
// written into a head of the body's size plus `slack`.
template <class WriteHeader>
Result<WireParts, WireError> body_container_parts(ByteSpan body, const CompressionInfo& flags, std::size_t slack,
                                                  WriteHeader&& write_header) {
    WireParts parts;
    if (flags.on != 0) {
        parts.head.reserve(body.size() + slack);
        QZ_TRY(write_header(parts.head));
        QZ_TRY(compress::compress_body(flags, body, parts.head));
        return parts;
    }
    parts.head.reserve(slack);
    QZ_TRY(write_header(parts.head));
    parts.tail = body;
    return parts;
}

// body_container_parts for a value. A refused value is found before the header when the
// value is to be compressed (it had to be encoded first), after it when stored as is.
template <class WriteHeader>
Result<WireParts, WireError> value_container_parts(const PackedValue& payload, const CompressionInfo& flags,
                                                   std::size_t slack, WriteHeader&& write_header) {
    if (payload.is_refused()) {
        Bytes probe;
        if (flags.on == 0) QZ_TRY(write_header(probe));
        return common::Unexpected(bad_msgpack_payload());
    }
    return body_container_parts(*payload.bytes(), flags, slack, std::forward<WriteHeader>(write_header));
}

}  // namespace qzfastobjects::body
