#pragma once
// Undoing the zstd compression of a body payload.

#include <cstdint>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/compress/compression_info.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/wire_error.hpp"

namespace qzfastobjects::compress {

using common::ByteSpan;
using common::Bytes;
using common::Result;
using common::WireError;

// The decompressed payload. Input whose frames all declare their content, at most 1 GiB
// in all, is decoded in one call into a buffer of exactly that size through this thread's
// context; anything else is streamed into a growing buffer of at most 1 GiB. Corrupt,
// truncated or empty input: Invalid "zstd decompression failed"; a streamed output above
// 1 GiB: Invalid "zstd stream output exceeds limit". Concatenated frames decode to the
// concatenation of their contents. Whatever it decodes, ZstdStreamDecoder decodes to the
// same bytes however the input is cut, and whatever it refuses, the stream decoder
// refuses too (an RLE block larger than its frame's largest block included).
Result<Bytes, WireError> decompress_body(ByteSpan compressed);

// decompress_body with the output capped at `stream_limit` bytes instead of 1 GiB (frames
// declaring 8 MiB in all are still decoded one-shot), for callers (and fuzzing) that must
// stay within less memory.
Result<Bytes, WireError> decompress_body_capped(ByteSpan compressed, std::size_t stream_limit);

// The one-shot path: all of `compressed` into a buffer of `content_size` bytes through
// THREAD_DCTX. No context can be made: Invalid "zstd dctx init"; a corrupt frame, or
// more or less output than `content_size`: Invalid "zstd decompression failed".
Result<Bytes, WireError> decompress_with_thread_dctx(ByteSpan compressed, std::uint64_t content_size);

}  // namespace qzfastobjects::compress
