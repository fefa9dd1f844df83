#pragma once
// The payload of a container as it is stored behind the header, and the one MessagePack
// value that STP and DMP carry in it.

#include <cstddef>
#include <variant>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/wire_error.hpp"
#include "qzfastobjects/compress/compression_info.hpp"
#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::body {

using common::ByteSpan;
using common::Bytes;
using common::Result;
using common::WireError;
using compress::CompressionInfo;
using serialization::Value;

// A payload read from a container: the stored bytes themselves when they were not
// compressed, else the decompressed bytes, which this value owns.
class PayloadBytes {
public:
    static PayloadBytes borrowed(ByteSpan stored) { return PayloadBytes(stored); }
    static PayloadBytes owned(Bytes decompressed) { return PayloadBytes(std::move(decompressed)); }

    ByteSpan view() const;
    // The bytes as an owned vector: moved out when decompressed, copied when borrowed.
    Bytes take() &&;

private:
    explicit PayloadBytes(ByteSpan stored) : bytes_(stored) {}
    explicit PayloadBytes(Bytes decompressed) : bytes_(std::move(decompressed)) {}

    std::variant<ByteSpan, Bytes> bytes_;
};

// Undoes the compression that the flag byte announces. With on clear the stored bytes are
// taken as they are, whatever the other bits say; with on set only plain zstd is read.
Result<PayloadBytes, WireError> read_stored_payload(ByteSpan stored, const CompressionInfo& flags);

// Exactly one MessagePack value filling `payload` (text stays text, the byte-string
// extension codes become bytes); anything else is "bad msgpack payload".
Result<Value, WireError> decode_value_payload(ByteSpan payload);

// Appends the MessagePack encoding of `value`; a value the encoder refuses is
// "bad msgpack payload" and leaves `out` as it was.
Result<void, WireError> append_value_payload(const Value& value, Bytes& out);

// The encoding alone, through this thread's scratch buffer, for payloads to be compressed.
Result<Bytes, WireError> encode_value_payload(const Value& value);

}  // namespace qzfastobjects::body
