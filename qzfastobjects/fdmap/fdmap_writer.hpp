#pragma once
// Writing fdmap payloads and extension values. Every writer produces the canonical form:
// offsets from 0, each the previous one plus the previous value's length, in their
// shortest QuicVarint form, under the shortest extension header. A writer that fails
// leaves the caller's buffer as it was.

#include <span>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/fdmap/fdmap_error.hpp"
#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::fdmap {

using common::ByteSpan;
using common::Bytes;
using serialization::Map;

// One entry as bytes: the key and the value, each already one encoded MessagePack value.
struct FdmapSlices {
    ByteSpan key;
    ByteSpan value;
};

// A payload from (key, value) pairs in order. A key or value the encoder refuses:
// "fdmap msgpack value".
Result<Bytes, WireError> encode_fdmap_payload(const Map& entries);

// Appends one extension value of type 30 holding encode_fdmap_payload(entries). A payload
// of 2^32 bytes or more: TooLarge.
Result<void, WireError> encode_fdmap_ext(const Map& entries, Bytes& out);

// Appends one extension value of type 30 built from encoded slices, whatever offsets the
// map they were cut from had. A payload of 2^32 bytes or more: TooLarge.
Result<void, WireError> write_fdmap_ext_from_slices(std::span<const FdmapSlices> entries, Bytes& out);

}  // namespace qzfastobjects::fdmap
