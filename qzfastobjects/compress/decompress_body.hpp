#pragma once
// Undoing the zstd compression of a body payload.

#include <cstdint>
#include <optional>
#include <span>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/compress/compression_info.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/shared_bytes.hpp"
#include "qzfastobjects/common/wire_error.hpp"

namespace qzfastobjects::compress {

using common::ByteSpan;
using common::Bytes;
using common::Result;
using common::SharedBytes;
using common::WireError;

// The decompressed payload. Input whose frames all declare their content, at most 1 GiB
// in all and no more than 8 MiB or 1024 times the input, is decoded in one call into a
// buffer of exactly that size through this thread's context; anything else is streamed
// into a buffer that grows as output appears, to at most 1 GiB. Neither buffer is written
// before the decoder writes it, so what a body costs is what its frames really produce,
// not what they declare: a declared size is trusted only as far as the frame's blocks can
// produce it (a frame declaring more fails before any buffer is made), and a frame that
// fails partway has cost what it produced until then. Corrupt, truncated or empty input, a
// frame declaring more or less than its blocks produce, one asking for a window past
// kMaxFrameWindow (frame_window.hpp), or a block storing or producing more than its frame's
// largest block: Invalid "zstd decompression failed"; a streamed output above 1 GiB:
// Invalid "zstd stream output exceeds limit", refused as the output passes the limit.
// Concatenated frames decode to the concatenation of their contents.
// Both ways decode each frame through ZstdFrameDecoder, as ZstdStreamDecoder does, so
// whatever this decodes the stream decoder decodes to the same bytes however the input is
// cut, and whatever this refuses it refuses too, with one exception the format makes no
// promise about: a frame declaring more than kMaxOneShotContent (and at most 1024 times its
// size) whose matches reach back farther than its window. No encoder writes one; decoded
// here in one call it has its whole output as history, while the stream decoder keeps
// only the window and refuses it where a match reaches past what it keeps.
Result<SharedBytes, WireError> decompress_body(ByteSpan compressed);

// decompress_body with the output capped at `stream_limit` bytes instead of 1 GiB (frames
// declaring 8 MiB in all are still decoded one-shot), for callers (and fuzzing) that must
// stay within less memory.
Result<SharedBytes, WireError> decompress_body_capped(ByteSpan compressed, std::size_t stream_limit);

// The size decompress_body decodes `compressed` to in one call, which decompress_into then
// needs exactly, for a caller that owns the output's memory; none when the stream decides
// (output of unknown size: use decompress_body); Invalid "zstd decompression failed" when a
// frame declares more than its blocks can produce or asks for too large a window. No module
// road calls it yet: the fuzz target and the benchmark hold the one-shot road to it.
Result<std::optional<std::size_t>, WireError> one_shot_size(ByteSpan compressed);

// All of `compressed` into `out` in one pass through this thread's decompression context,
// each block straight into its place, under every rule decompress_body applies (the window,
// the block maximum, declared sizes). No context can be made: Invalid "zstd dctx init"; a
// frame any rule refuses, or more or less output than `out` holds: Invalid "zstd
// decompression failed". What it writes into `out` before refusing is of no meaning.
Result<void, WireError> decompress_into(ByteSpan compressed, std::span<std::uint8_t> out);

// An upper bound of what decompress_body can produce from `compressed` (and so of the
// work it does), from frame and block headers only: a few operations per block, nothing
// decoded or allocated. For a caller deciding whether a body is worth leaving its lock
// for; it is exact for frames that declare their size and decode.
std::uint64_t expected_output(ByteSpan compressed);

}  // namespace qzfastobjects::compress
