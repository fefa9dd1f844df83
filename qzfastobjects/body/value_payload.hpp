#pragma once
// The one MessagePack value that STP and DMP carry as their payload.

#include <cstddef>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/wire_error.hpp"
#include "qzfastobjects/body/encode_scratch.hpp"
#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/compress/compression_info.hpp"
#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::body {

using common::ByteSpan;
using common::Bytes;
using common::Result;
using common::WireError;
using compress::CompressionInfo;
using serialization::Value;

// Exactly one MessagePack value filling `payload` (text stays text, the byte-string
// extension codes become bytes); anything else is "bad msgpack payload".
Result<Value, WireError> decode_value_payload(ByteSpan payload);

// Appends the MessagePack encoding of `value`; a value the encoder refuses is
// "bad msgpack payload" and leaves `out` as it was.
Result<void, WireError> append_value_payload(const Value& value, Bytes& out);

// The encoding alone, through this thread's scratch buffer, for payloads to be compressed.
Result<Bytes, WireError> encode_value_payload(const Value& value);

// A container whose payload is one value (STP, DMP). To be compressed, the value is
// encoded first, then the header is written into an output of that size plus `slack`, then
// the compressed value; a flag field beyond its width is thus refused only after the value
// was found encodable. Stored as is, the header and the value go straight into this
// thread's buffer and the result is its one exact-size copy.
template <class WriteHeader>
Result<Bytes, WireError> encode_value_container(const Value& payload, const CompressionInfo& flags,
                                                std::size_t slack, WriteHeader&& write_header) {
    if (flags.on != 0) {
        const Bytes encoded = QZ_TRY(encode_value_payload(payload));
        Bytes out;
        out.reserve(encoded.size() + slack);
        QZ_TRY(write_header(out));
        QZ_TRY(compress::compress_body(flags, encoded, out));
        return out;
    }
    EncodeScratchLease scratch;
    QZ_TRY(write_header(scratch.buffer()));
    QZ_TRY(append_value_payload(payload, scratch.buffer()));
    return scratch.exact_copy();
}

}  // namespace qzfastobjects::body
