#pragma once
// Writing a body payload in its stored form.

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/compress/compression_info.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/wire_error.hpp"

namespace qzfastobjects::compress {

using common::ByteSpan;
using common::Bytes;
using common::Result;
using common::WireError;

// Appends `source` to `out`, unchanged when info.on is 0 (the other fields are then not
// looked at), else as one zstd frame that records its content size. Refuses use_map
// ("pretrained map compression not implemented"), an alg other than 0 ("unknown
// compression algorithm code") and a level code above 3 ("unknown compression level
// code"). On any failure `out` is left as it was.
Result<void, WireError> compress_body(const CompressionInfo& info, ByteSpan source, Bytes& out);

}  // namespace qzfastobjects::compress
