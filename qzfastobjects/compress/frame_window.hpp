#pragma once
// The largest window a zstd frame may ask its decoder to keep, one rule for every road.
//
// A frame's sender chooses its window, and a decoder that reads the frame piece by piece
// (a chunk stream, a body without a declared size) keeps that much of the output as history:
// a 4 KiB frame asking for 2^27 bytes would pin 128 MiB in every reader. 8 MiB is what HTTP's
// zstd content coding allows (RFC 9659) and the largest window this module's writer asks for
// (compress_body caps it there, whatever the level), so every frame it makes still decodes,
// at any size up to the output limit.
//
// ZstdFrameDecoder applies the rule from the frame header before it decodes anything of the
// frame, and every road decodes through it, so a frame asking for more is refused as corrupt
// on all of them. A single-segment frame's window is its declared content size; a skippable
// frame has none.

#include <cstdint>

#include "qzfastobjects/compress/zstd_advanced.hpp"

namespace qzfastobjects::compress {

inline constexpr unsigned kMaxFrameWindowLog = 23;
inline constexpr std::uint64_t kMaxFrameWindow = std::uint64_t{1} << kMaxFrameWindowLog;  // 8 MiB
// So the library's own limit never refuses a window that the rule lets through.
static_assert(kMaxFrameWindowLog <= ZSTD_WINDOWLOG_LIMIT_DEFAULT);

inline bool window_accepted(const ZSTD_frameHeader& info) {
    return info.frameType == ZSTD_skippableFrame || info.windowSize <= kMaxFrameWindow;
}

}  // namespace qzfastobjects::compress
