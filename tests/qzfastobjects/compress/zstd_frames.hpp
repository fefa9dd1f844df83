#pragma once
// Frames made with the library directly, so the tests control what the frame header says.

#include <zstd.h>

#include <cstdint>
#include <optional>
#include <stdexcept>

#include "qzfastobjects/common/bytes.hpp"

namespace qzfastobjects::compress::testing {

// A frame of `size` bytes of `fill`, made in pieces so that no source of that size has to
// exist. `declare` says whether its header records the content size.
inline common::Bytes repeated_byte_frame(std::uint64_t size, std::uint8_t fill, bool declare, int level = 1) {
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, declare ? 1 : 0);
    if (declare) ZSTD_CCtx_setPledgedSrcSize(cctx, size);
    const common::Bytes piece(std::size_t{1} << 20, fill);
    common::Bytes out(ZSTD_CStreamOutSize());
    common::Bytes frame;
    std::uint64_t left = size;
    for (;;) {
        const std::size_t take = left < piece.size() ? static_cast<std::size_t>(left) : piece.size();
        left -= take;
        const ZSTD_EndDirective mode = left == 0 ? ZSTD_e_end : ZSTD_e_continue;
        ZSTD_inBuffer in{piece.data(), take, 0};
        for (;;) {
            ZSTD_outBuffer o{out.data(), out.size(), 0};
            const std::size_t remaining = ZSTD_compressStream2(cctx, &o, &in, mode);
            if (ZSTD_isError(remaining)) throw std::runtime_error(ZSTD_getErrorName(remaining));
            frame.insert(frame.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(o.pos));
            if (mode == ZSTD_e_end ? remaining == 0 : in.pos == in.size) break;
        }
        if (left == 0) break;
    }
    ZSTD_freeCCtx(cctx);
    return frame;
}

// The content size the frame header records, if it records one.
inline std::optional<std::uint64_t> declared_size(common::ByteSpan frame) {
    const unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
    if (size == ZSTD_CONTENTSIZE_UNKNOWN || size == ZSTD_CONTENTSIZE_ERROR) return std::nullopt;
    return size;
}

}  // namespace qzfastobjects::compress::testing
