#pragma once
// One zstd frame decoded unit by unit through the library's block-by-block calls, with this
// module's rules on top. Every road that decodes a body goes through it: one call into a
// buffer of the body's exact size, and the stream decoder, in place or through its ring. So
// every road applies the same rules to every frame, by construction (what the roads' history
// makes of a frame whose matches reach past its window is another matter: decompress_body.hpp).
//
// The library's whole-frame call checks blocks more loosely than its block-by-block calls:
// it lets a block produce more than the frame's largest block (a raw block, or a compressed
// block regenerating more), which the format forbids. The block-by-block calls check both
// sizes of every block against it, and decode straight into the caller's memory, as fast.
// On top of them, for every frame:
//  - its window is at most kMaxFrameWindow (frame_window.hpp), read off the header before
//    anything of the frame is decoded;
//  - its blocks follow the rules of ZstdBlockWalk, which the library does not apply
//    piecewise (a compressed block of 0 bytes);
//  - a frame that declares its size produces exactly that many bytes (the library does not
//    check it when a frame ends with an empty block) and never more on the way.
//
// Skippable frames hold nothing to decode; callers step over them by their length.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/compress/zstd_advanced.hpp"
#include "qzfastobjects/compress/zstd_block_walk.hpp"

namespace qzfastobjects::compress {

class ZstdFrameDecoder {
public:
    // The data frame whose whole header is `header`, as ZSTD_getFrameHeader read it into
    // `info`, decoded through `dctx` from now until the frame ends (nothing else may use the
    // context meanwhile). None when the frame is refused: a window past kMaxFrameWindow, or a
    // header the library does not take.
    static std::optional<ZstdFrameDecoder> begin(ZSTD_DCtx* dctx, const ZSTD_frameHeader& info,
                                                 common::ByteSpan header);

    // The bytes the next decode takes: a block header, a block's content or the checksum;
    // 0 once the frame has ended.
    std::size_t next_input() const { return ended_ ? 0 : ZSTD_nextSrcSizeToDecompress(dctx_); }
    // The next decode is a block's content, the only unit that writes output.
    bool next_writes() const;

    // Decodes the next unit (exactly next_input() bytes). A block's content is written at
    // `out`, which either directly follows the frame's output so far in memory or starts a
    // new stretch of it, after which the library reads history from both (a ring); what the
    // library may read as history must still be there. Returns the bytes written; none when
    // the frame breaks a rule, and the frame is then of no further use.
    std::optional<std::size_t> decode(common::ByteSpan unit, std::span<std::uint8_t> out);

    bool ended() const { return ended_; }
    const ZSTD_frameHeader& info() const { return info_; }
    // The content size the frame declares, if any.
    std::optional<std::uint64_t> declared() const;

private:
    ZstdFrameDecoder(ZSTD_DCtx* dctx, const ZSTD_frameHeader& info)
        : dctx_(dctx), info_(info), walk_(static_cast<std::size_t>(info.blockSizeMax), info.checksumFlag != 0) {}

    ZSTD_DCtx* dctx_;
    ZSTD_frameHeader info_;
    ZstdBlockWalk walk_;
    std::uint64_t produced_ = 0;
    bool ended_ = false;
};

}  // namespace qzfastobjects::compress
