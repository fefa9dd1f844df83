#pragma once
// A zstd streaming decoder for bodies that arrive, or are decoded, piece by piece. It
// runs on across concatenated frames and remembers whether the input so far ends on a
// finished frame, so the caller can tell a finished body from one cut inside a frame.
//
// Each frame goes through ZstdFrameDecoder, as on the one-call road (decompress_into), so
// the two apply the same rules and, however the input is cut, decode a frame to the same
// bytes or both refuse it. The decoder keeps one buffer for the output's history, its
// window buffer, reused from frame to frame (made anew only when a frame needs more, the
// old one let go first):
//  - a frame declaring at most kMaxOneShotContent bytes is decoded in place, into the
//    buffer as a whole frame of exactly that size: it sees the frame's whole output as
//    history, as the one-call decoder does, whatever window it declares;
//  - any other frame goes through the buffer as a ring of its window (at most
//    kMaxFrameWindow) and two blocks, as large as the library asks a ring to be
//    (ZSTD_decodingBufferSize_min): 8 MiB + 256 KiB + 64 bytes at most.
// Output stays in the buffer until handed out: the decoder decodes a block only once the
// previous one is out. Input a block needs whole (128 KiB at most) is gathered when it
// arrives in pieces. Buffers are not written before the library writes there, so a frame
// costs what its blocks really produce, not what it declares.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/compress/zstd_frame_decoder.hpp"

namespace qzfastobjects::compress {

class ZstdStreamDecoder {
public:
    // A decoder with no dictionary; none when no context can be made.
    static std::optional<ZstdStreamDecoder> create();

    struct Step {
        std::size_t consumed;  // input bytes taken
        std::size_t produced;  // output bytes written
    };

    // Decompression from `input` (which starts where the consumed input so far ended) into
    // `output`, until the output is full or the input used up; none when the data is
    // corrupt, and from then on.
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

    // The bytes of the window buffer, which the decoder keeps until it is dropped.
    std::size_t window_buffer_size() const { return window_.capacity; }

private:
    struct DCtxFree {
        void operator()(ZSTD_DCtx* dctx) const;
    };
    explicit ZstdStreamDecoder(ZSTD_DCtx* dctx) : dctx_(dctx) {}

    // One move forward over `input` from `pos`: part of a frame header, of a skippable
    // frame, or of the next unit of a data frame, decoded once whole. False when refused.
    bool advance(common::ByteSpan input, std::size_t& pos);
    // Collects the next frame's header; once whole, begins that frame. Returns the input
    // bytes taken, none when the header is not one of a frame or the frame is refused.
    std::optional<std::size_t> take_header(common::ByteSpan input);
    bool begin_frame(const ZSTD_frameHeader& info);
    bool decode_unit(common::ByteSpan unit);
    void end_frame();
    // Decoded bytes not yet handed out.
    common::ByteSpan pending() const;
    std::size_t drain(std::span<std::uint8_t> output);

    struct Header {
        std::array<std::uint8_t, 18> bytes{};  // the largest frame header the format has
        std::size_t size = 0;
    };

    // The window buffer, and how the current frame uses it: its first `size` bytes, wrapped
    // round as a ring when `ring` (never for a frame decoded in place).
    struct Window {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t capacity = 0;
        std::size_t size = 0;
        bool ring = false;
        std::size_t write_at = 0;  // where the next block goes
        std::size_t out_from = 0;  // pending output: [out_from, out_to)
        std::size_t out_to = 0;
    };

    std::unique_ptr<ZSTD_DCtx, DCtxFree> dctx_;
    Header header_;
    bool in_frame_ = false;
    bool failed_ = false;
    bool frames_ended_ = false;
    std::optional<ZstdFrameDecoder> frame_;  // the data frame being decoded
    std::uint64_t skip_left_ = 0;           // bytes of a skippable frame still to step over
    common::Bytes unit_;                     // a unit arriving in pieces, gathered until whole
    Window window_;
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
