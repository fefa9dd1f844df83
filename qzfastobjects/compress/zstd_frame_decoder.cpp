#include "qzfastobjects/compress/zstd_frame_decoder.hpp"

#include "qzfastobjects/compress/frame_window.hpp"

namespace qzfastobjects::compress {

std::optional<ZstdFrameDecoder> ZstdFrameDecoder::begin(ZSTD_DCtx* dctx, const ZSTD_frameHeader& info,
                                                        common::ByteSpan header) {
    if (info.frameType != ZSTD_frame || !window_accepted(info) || header.size() != info.headerSize) return std::nullopt;
    if (ZSTD_isError(ZSTD_decompressBegin(dctx))) return std::nullopt;
    // The library takes a header in the pieces it asks for (its first bytes tell it how
    // long the rest is); it must end exactly where ZSTD_getFrameHeader said.
    std::size_t fed = 0;
    while (fed < header.size()) {
        const std::size_t want = ZSTD_nextSrcSizeToDecompress(dctx);
        if (want == 0 || want > header.size() - fed ||
            ZSTD_nextInputType(dctx) != ZSTDnit_frameHeader ||
            ZSTD_isError(ZSTD_decompressContinue(dctx, nullptr, 0, header.data() + fed, want)))
            return std::nullopt;
        fed += want;
    }
    if (ZSTD_nextInputType(dctx) != ZSTDnit_blockHeader) return std::nullopt;
    return ZstdFrameDecoder(dctx, info);
}

bool ZstdFrameDecoder::next_writes() const {
    const ZSTD_nextInputType_e next = ZSTD_nextInputType(dctx_);
    return !ended_ && (next == ZSTDnit_block || next == ZSTDnit_lastBlock);
}

std::optional<std::uint64_t> ZstdFrameDecoder::declared() const {
    if (info_.frameContentSize == ZSTD_CONTENTSIZE_UNKNOWN) return std::nullopt;
    return info_.frameContentSize;
}

std::optional<std::size_t> ZstdFrameDecoder::decode(common::ByteSpan unit, std::span<std::uint8_t> out) {
    if (ended_ || unit.size() != next_input()) return std::nullopt;
    // Only a block's content is given room: for any other unit the library would take the
    // room's address for where the output goes on, and lose its history.
    static std::uint8_t no_room;
    const bool writes = next_writes();
    std::uint8_t* const at = writes && !out.empty() ? out.data() : &no_room;
    const std::size_t room = writes ? out.size() : 0;
    // The walk first: it refuses what the library would take, before the library sees it.
    if (walk_.advance(unit) != unit.size() || walk_.broken()) return std::nullopt;
    const std::size_t written = ZSTD_decompressContinue(dctx_, at, room, unit.data(), unit.size());
    if (ZSTD_isError(written)) return std::nullopt;
    produced_ += written;
    const auto declared_size = declared();
    if (declared_size && produced_ > *declared_size) return std::nullopt;
    if (ZSTD_nextSrcSizeToDecompress(dctx_) == 0) {
        if ((declared_size && produced_ != *declared_size) || !walk_.finished()) return std::nullopt;
        ended_ = true;
    }
    return written;
}

}  // namespace qzfastobjects::compress
