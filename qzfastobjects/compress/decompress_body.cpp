#include "qzfastobjects/compress/decompress_body.hpp"

#include <zstd.h>

#include <algorithm>

#include "qzfastobjects/compress/thread_dctx.hpp"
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

// The content size that the frames of `compressed` declare together; none when a frame
// declares none, a header is unreadable, or the total passes the one-shot limit (so the
// walk never runs longer than it must).
std::optional<std::uint64_t> declared_content_size(ByteSpan compressed) {
    std::uint64_t total = 0;
    std::size_t pos = 0;
    do {
        const ByteSpan rest = compressed.subspan(pos);
        const unsigned long long size = ZSTD_getFrameContentSize(rest.data(), rest.size());
        if (size == ZSTD_CONTENTSIZE_UNKNOWN || size == ZSTD_CONTENTSIZE_ERROR) return std::nullopt;
        const std::size_t frame = ZSTD_findFrameCompressedSize(rest.data(), rest.size());
        if (ZSTD_isError(frame) || frame == 0) return std::nullopt;
        total += size;
        if (total > kMaxOneShotContent) return std::nullopt;
        pos += frame;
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
    // where the stream decodes them.
    const auto declared = declared_content_size(compressed);
    if (declared && *declared <= kMaxOneShotContent) return decompress_with_thread_dctx(compressed, *declared);
    return decompress_streaming(compressed, stream_limit);
}

Result<Bytes, WireError> decompress_body(ByteSpan compressed) {
    return decompress_body_capped(compressed, kMaxStreamOutput);
}

}  // namespace qzfastobjects::compress
