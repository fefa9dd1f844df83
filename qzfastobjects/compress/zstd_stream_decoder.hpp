#pragma once
// A zstd streaming decoder for bodies that arrive, or are decoded, piece by piece. It
// runs on across concatenated frames and remembers whether the input so far ends on a
// finished frame, so the caller can tell a finished body from one cut inside a frame.
//
// Its answer never depends on where the input is cut, and for every frame that declares
// at most kMaxOneShotContent bytes it is the answer of the one-shot decoder
// (decompress_into), which lets a body decode the same whole or in chunks.
// The library alone gives neither: fed a whole small frame at once it decodes it in one
// pass with the one-shot rules, fed in pieces it decodes through a window-sized ring
// with stricter ones. So each frame header is read here first and then replayed to the
// library on its own, which keeps the library off its whole-frame path, and:
//  - no frame may ask for a window past kMaxFrameWindow (frame_window.hpp), the rule the
//    one-shot road applies too;
//  - a frame declaring at most kMaxOneShotContent bytes decodes straight into a buffer of
//    exactly that size (the library's stable-output mode), which sees the whole frame's
//    output as history just as the one-shot decoder does, whatever window it declares;
//    its pages cost memory only as output is written to them;
//  - any other frame goes through the library's ring of the frame's window, so a decoder
//    holds at most kMaxFrameWindow of history;
//  - every frame that declares its size must produce exactly that many bytes (the library
//    does not check this when a frame ends with an empty block);
//  - every frame's blocks follow the rules of ZstdBlockWalk, as on the one-shot road.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/compress/zstd_block_walk.hpp"

typedef struct ZSTD_DCtx_s ZSTD_DCtx;

namespace qzfastobjects::compress {

class ZstdStreamDecoder {
public:
    // A decoder with no dictionary; none when no context can be made.
    static std::optional<ZstdStreamDecoder> create();

    struct Step {
        std::size_t consumed;  // input bytes taken
        std::size_t produced;  // output bytes written
    };

    // One decompression step from `input` (which starts where the consumed input so far
    // ended) into `output`; none when the data is corrupt, and from then on.
    std::optional<Step> step(common::ByteSpan input, std::span<std::uint8_t> output);

    enum class FeedError : std::uint8_t { Corrupt, SinkRefused };

    // Decodes all of `input` in 32 KiB blocks, handing each block's output to
    // `sink(ByteSpan) -> bool`; a sink answering false stops the feed (SinkRefused), which
    // is how a caller caps what it holds. Stops when a step fills less than a block with
    // the input used up, or makes no progress. An empty input makes no step.
    template <class Sink>
    std::optional<FeedError> feed(common::ByteSpan input, Sink&& sink);

    // At least one frame ended, every byte of it has been handed out, and no later frame
    // has begun. False before any input and while the input ends inside a frame.
    bool frame_complete() const {
        return !failed_ && frames_ended_ && !in_frame_ && header_.size == 0 && pending().empty();
    }

private:
    struct DCtxFree {
        void operator()(ZSTD_DCtx* dctx) const;
    };
    explicit ZstdStreamDecoder(ZSTD_DCtx* dctx) : dctx_(dctx) {}

    // Collects the next frame's header from `input`; once whole, sets the context up for
    // that frame and replays the header to it. Returns the input bytes taken, none when
    // the header is not one of a frame.
    std::optional<std::size_t> take_header(common::ByteSpan input);
    bool begin_frame();
    // One library call over `input`; the bytes taken, none when the data is corrupt.
    std::optional<std::size_t> decode(common::ByteSpan input, std::span<std::uint8_t> output, std::size_t& produced);
    bool end_frame();
    // Decoded bytes of a frame decoded in place not yet copied out.
    common::ByteSpan pending() const;
    std::size_t drain(std::span<std::uint8_t> output);

    struct Header {
        std::array<std::uint8_t, 18> bytes{};  // the largest frame header the format has
        std::size_t size = 0;
    };

    std::unique_ptr<ZSTD_DCtx, DCtxFree> dctx_;
    Header header_;
    bool in_frame_ = false;
    bool failed_ = false;
    bool frames_ended_ = false;
    std::optional<std::uint64_t> declared_;  // content size the current frame declares
    std::optional<ZstdBlockWalk> walk_;      // the current frame's blocks; none for skippable frames
    bool data_frame_ = false;
    std::size_t walk_block_size_max_ = 0;
    bool walk_checksum_ = false;
    std::uint64_t frame_produced_ = 0;
    // In-place frames: room for the frame's whole output, left unwritten until the library
    // writes there (a frame declaring 8 MiB costs what its blocks really produce, not 8 MiB),
    // how much the library wrote, how much was handed out. Empty for ring-decoded frames.
    std::unique_ptr<std::uint8_t[]> in_place_;
    std::size_t in_place_size_ = 0;
    bool decoding_in_place_ = false;
    std::size_t in_place_written_ = 0;
    std::size_t in_place_handed_ = 0;
};

template <class Sink>
std::optional<ZstdStreamDecoder::FeedError> ZstdStreamDecoder::feed(common::ByteSpan input, Sink&& sink) {
    if (input.empty()) return std::nullopt;
    std::array<std::uint8_t, 32768> block;
    std::size_t pos = 0;
    for (;;) {
        const auto done = step(input.subspan(pos), block);
        if (!done) return FeedError::Corrupt;
        pos += done->consumed;
        if (done->produced != 0 && !sink(common::ByteSpan(block.data(), done->produced)))
            return FeedError::SinkRefused;
        if ((done->produced < block.size() && pos == input.size()) || (done->produced == 0 && done->consumed == 0))
            return std::nullopt;
    }
}

}  // namespace qzfastobjects::compress
