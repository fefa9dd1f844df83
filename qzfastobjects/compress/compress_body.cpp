#include "qzfastobjects/compress/compress_body.hpp"

#include <algorithm>

#include "qzfastobjects/compress/frame_window.hpp"
#include "qzfastobjects/compress/thread_contexts.hpp"
#include "qzfastobjects/compress/zstd_advanced.hpp"

namespace qzfastobjects::compress {

using common::Unexpected;

Result<void, WireError> compress_body(const CompressionInfo& info, ByteSpan source, Bytes& out) {
    if (info.on == 0) {
        common::append(out, source);
        return {};
    }
    if (info.use_map != 0) return Unexpected(WireError::invalid("pretrained map compression not implemented"));
    if (info.alg != 0) return Unexpected(WireError::invalid("unknown compression algorithm code"));
    if (info.level > kMaxLevelCode) return Unexpected(WireError::invalid("unknown compression level code"));

    const std::size_t bound = ZSTD_compressBound(source.size());
    if (ZSTD_isError(bound)) return Unexpected(WireError::invalid("zstd compression failed"));

    // The thread's context, reset to the library's defaults and then given the level, and
    // the window the level picks for this size, held to the largest every reader takes
    // (frame_window.hpp) whatever a later library's tables pick: a fresh context's frame,
    // without the cost of making one.
    const int level = zstd_level(info.level);
    const unsigned window_log = std::min(ZSTD_getCParams(level, source.size(), 0).windowLog, kMaxFrameWindowLog);
    auto cctx = ThreadCctxLease::take();
    if (!cctx || ZSTD_isError(ZSTD_CCtx_reset(cctx->get(), ZSTD_reset_session_and_parameters)) ||
        ZSTD_isError(ZSTD_CCtx_setParameter(cctx->get(), ZSTD_c_compressionLevel, level)) ||
        ZSTD_isError(ZSTD_CCtx_setParameter(cctx->get(), ZSTD_c_windowLog, static_cast<int>(window_log))))
        return Unexpected(WireError::invalid("zstd cctx init"));

    // The frame goes straight into the caller's buffer; the worst case is reserved first
    // so the library never runs out of room.
    const std::size_t start = out.size();
    out.resize(start + bound);
    const std::size_t written = ZSTD_compress2(cctx->get(), out.data() + start, bound, source.data(), source.size());
    if (ZSTD_isError(written)) {
        out.resize(start);
        return Unexpected(WireError::invalid("zstd compression failed"));
    }
    out.resize(start + written);
    return {};
}

}  // namespace qzfastobjects::compress
