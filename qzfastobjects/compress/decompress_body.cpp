#include "qzfastobjects/compress/decompress_body.hpp"

// The frame header reader is in the library's advanced section, exported like the rest.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

#include <algorithm>

#include "qzfastobjects/compress/thread_contexts.hpp"
#include "qzfastobjects/compress/zstd_block_walk.hpp"
#include "qzfastobjects/compress/zstd_stream_decoder.hpp"

namespace qzfastobjects::compress {

using common::Unexpected;

namespace {

constexpr std::size_t kFirstStreamBlock = std::size_t{128} << 10;

WireError failed() { return WireError::invalid("zstd decompression failed"); }

// Grows the output geometrically from a modest start, so a frame that lies about its size
// (or says nothing) costs memory only as its output really appears; one byte of room past
// the limit is what tells "exactly the limit" from "more".
Result<Bytes, WireError> decompress_streaming(ByteSpan compressed, std::size_t limit) {
    auto decoder = ZstdStreamDecoder::create();
    if (!decoder) return Unexpected(failed());
    const std::size_t ceiling = limit + 1;
    Bytes out(std::min(ceiling, std::max(kFirstStreamBlock, compressed.size() * 4)));
    std::size_t produced = 0;
    std::size_t pos = 0;
    for (;;) {
        if (produced == out.size()) {
            if (out.size() == ceiling) return Unexpected(WireError::invalid("zstd stream output exceeds limit"));
            out.resize(out.size() > ceiling / 2 ? ceiling : out.size() * 2);
        }
        const auto step = decoder->step(compressed.subspan(pos), std::span(out).subspan(produced));
        if (!step) return Unexpected(failed());
        pos += step->consumed;
        produced += step->produced;
        if (pos == compressed.size() && (produced < out.size() || decoder->frame_complete())) break;
        if (step->consumed == 0 && step->produced == 0) break;
    }
    if (produced > limit) return Unexpected(WireError::invalid("zstd stream output exceeds limit"));
    // The library reports no error when the input simply stops (empty input included);
    // a body is whole only if its last frame was finished.
    if (pos != compressed.size() || !decoder->frame_complete()) return Unexpected(failed());
    out.resize(produced);
    return out;
}

// Where the frame that begins `frame` ends; none when it is cut short or its blocks
// break a rule of ZstdBlockWalk.
std::optional<std::size_t> frame_end(ByteSpan frame, const ZSTD_frameHeader& info) {
    ZstdBlockWalk walk(info.blockSizeMax, info.checksumFlag != 0);
    const std::size_t walked = walk.advance(frame.subspan(info.headerSize));
    if (!walk.finished()) return std::nullopt;
    return info.headerSize + walked;
}

// Frames larger than the stream decoder decodes in place go through the library's ring,
// whose default window limit refuses larger windows; the one-shot road must refuse them too.
bool ring_refuses(const ZSTD_frameHeader& info) {
    constexpr std::uint64_t kRingWindowMax = (std::uint64_t{1} << ZSTD_WINDOWLOG_LIMIT_DEFAULT) + 1;
    return info.frameContentSize > kMaxOneShotContent && info.windowSize > kRingWindowMax;
}

// The content size that the frames of `compressed` declare together; none when a frame
// declares none, a header or block is unreadable or breaks a block rule, a frame's window
// is one the stream decoder refuses, or the total passes `limit` (so the walk never runs
// longer than it must). The streaming road then decides.
std::optional<std::uint64_t> declared_content_size(ByteSpan compressed, std::uint64_t limit) {
    std::uint64_t total = 0;
    std::size_t pos = 0;
    do {
        const ByteSpan rest = compressed.subspan(pos);
        ZSTD_frameHeader info;
        if (ZSTD_getFrameHeader(&info, rest.data(), rest.size()) != 0) return std::nullopt;
        std::optional<std::size_t> end;
        if (info.frameType == ZSTD_skippableFrame) {
            // The library leaves headerSize at 0 for these; the frame's length field
            // (its "content size" here) counts what follows the 8-byte header.
            if (rest.size() - ZSTD_SKIPPABLEHEADERSIZE < info.frameContentSize) return std::nullopt;
            end = ZSTD_SKIPPABLEHEADERSIZE + static_cast<std::size_t>(info.frameContentSize);
        } else {
            if (info.frameContentSize == ZSTD_CONTENTSIZE_UNKNOWN || ring_refuses(info)) return std::nullopt;
            total += info.frameContentSize;
            if (total > limit) return std::nullopt;
            end = frame_end(rest, info);
        }
        if (!end) return std::nullopt;
        pos += *end;
    } while (pos < compressed.size());
    return total;
}

}  // namespace

Result<Bytes, WireError> decompress_with_thread_dctx(ByteSpan compressed, std::uint64_t content_size) {
    auto lease = ThreadDctxLease::take();
    if (!lease) return Unexpected(WireError::invalid("zstd dctx init"));
    Bytes out(content_size);
    const std::size_t written =
        ZSTD_decompressDCtx(lease->get(), out.data(), out.size(), compressed.data(), compressed.size());
    if (ZSTD_isError(written) || written != content_size) return Unexpected(failed());
    return out;
}

Result<Bytes, WireError> decompress_body_capped(ByteSpan compressed, std::size_t stream_limit) {
    // The content declared by all frames together, not just the first: a later frame
    // must fit the one-shot buffer too, else concatenated frames would fail one-shot
    // where the stream decodes them. Whatever the frames declare within the output limit
    // is decoded at the library's full speed into a buffer of exactly that size; a size
    // that lies makes the call fail as the stream would, only sooner.
    const std::uint64_t one_shot_limit = std::max<std::uint64_t>(kMaxOneShotContent, stream_limit);
    const auto declared = declared_content_size(compressed, one_shot_limit);
    if (declared) return decompress_with_thread_dctx(compressed, *declared);
    return decompress_streaming(compressed, stream_limit);
}

Result<Bytes, WireError> decompress_body(ByteSpan compressed) {
    return decompress_body_capped(compressed, kMaxStreamOutput);
}

}  // namespace qzfastobjects::compress
