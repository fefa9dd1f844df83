#pragma once
// How a body's payload is stored: as is, or as a zstd frame at one of four levels.
// The container header packs these fields into its flag byte.

#include <cstddef>
#include <cstdint>

namespace qzfastobjects::compress {

struct CompressionInfo {
    std::uint8_t on = 0;       // 0: stored unchanged; anything else: compressed
    std::uint8_t use_map = 0;  // pretrained dictionary: not supported
    std::uint8_t alg = 0;      // 0: zstd, the only algorithm
    std::uint8_t level = 0;    // level code 0..3
    friend bool operator==(const CompressionInfo&, const CompressionInfo&) = default;
};

inline constexpr std::uint8_t kMaxLevelCode = 3;

// zstd level of a level code (0..3): fast, balanced, strong, smallest.
constexpr int zstd_level(std::uint8_t level_code) {
    constexpr int levels[] = {1, 6, 9, 19};
    return levels[level_code];
}

// Frames declaring at most this much content decode with the one-shot rules whole or in
// pieces: the stream decoder decodes them in place, in a buffer of exactly their size.
// Larger ones it decodes through a ring of the frame's window (at most kMaxFrameWindow,
// frame_window.hpp), so that memory stays bounded.
inline constexpr std::uint64_t kMaxOneShotContent = 8388608;  // 8 MiB

// A streamed decompression may produce this much and not one byte more.
inline constexpr std::size_t kMaxStreamOutput = 1073741824;  // 1 GiB

}  // namespace qzfastobjects::compress
