#pragma once
// The one MessagePack value that STP and DMP carry as their payload.

#include <cstddef>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/wire_error.hpp"
#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::body {

using common::ByteSpan;
using common::Bytes;
using common::Result;
using common::WireError;
using serialization::Value;

// Exactly one MessagePack value filling `payload` (text stays text, the byte-string
// extension codes become bytes); anything else is "bad msgpack payload".
Result<Value, WireError> decode_value_payload(ByteSpan payload);

// Appends the MessagePack encoding of `value`; a value the encoder refuses is
// "bad msgpack payload" and leaves `out` as it was.
Result<void, WireError> append_value_payload(const Value& value, Bytes& out);

// The encoding alone, through this thread's scratch buffer, for payloads to be compressed.
Result<Bytes, WireError> encode_value_payload(const Value& value);

}  // namespace qzfastobjects::body
