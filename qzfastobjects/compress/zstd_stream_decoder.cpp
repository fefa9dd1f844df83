#include "qzfastobjects/compress/zstd_stream_decoder.hpp"

#include <zstd.h>

namespace qzfastobjects::compress {

void ZstdStreamDecoder::DCtxFree::operator()(ZSTD_DCtx* dctx) const { ZSTD_freeDCtx(dctx); }

std::optional<ZstdStreamDecoder> ZstdStreamDecoder::create() {
    ZSTD_DCtx* dctx = ZSTD_createDCtx();
    if (dctx == nullptr) return std::nullopt;
    ZstdStreamDecoder decoder(dctx);
    if (ZSTD_isError(ZSTD_initDStream(dctx))) return std::nullopt;
    return decoder;
}

std::optional<ZstdStreamDecoder::Step> ZstdStreamDecoder::step(common::ByteSpan input, std::span<std::uint8_t> output) {
    ZSTD_inBuffer in{input.data(), input.size(), 0};
    ZSTD_outBuffer out{output.data(), output.size(), 0};
    const std::size_t hint = ZSTD_decompressStream(dctx_.get(), &out, &in);
    if (ZSTD_isError(hint)) {
        frame_complete_ = false;
        return std::nullopt;
    }
    // 0 is the library's word for "a frame ended here and all of it has been flushed".
    frame_complete_ = hint == 0;
    return Step{in.pos, out.pos};
}

}  // namespace qzfastobjects::compress
