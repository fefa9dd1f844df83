#pragma once
// The payload of one whole container: header stripped, compression undone.

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/wire_error.hpp"
#include "qzfastobjects/container/header_records.hpp"

namespace qzfastobjects::payload {

using common::ByteSpan;
using common::Bytes;
using common::Result;
using common::WireError;

// No bytes: an empty payload. One byte: Truncated. Otherwise the header's error, or the
// payload behind it: copied when stored plainly, decompressed when the flag byte says so.
Result<Bytes, WireError> decode_body(ByteSpan container);

// Whether a header's compression can be undone here: use_map is refused ("pretrained map
// decompression not implemented"), then any alg but zstd ("unknown compression algorithm
// code"); the level is not looked at.
Result<void, WireError> check_decodable(const compress::CompressionInfo& compression);

}  // namespace qzfastobjects::payload
