#pragma once
// A zstd streaming decoder for bodies that arrive, or are decoded, piece by piece. It
// runs on across concatenated frames and remembers whether the last call ended a frame,
// so the caller can tell a finished body from one cut inside a frame.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "qzfastobjects/common/bytes.hpp"

typedef struct ZSTD_DCtx_s ZSTD_DCtx;

namespace qzfastobjects::compress {

class ZstdStreamDecoder {
public:
    // A decoder with no dictionary and no parameters set; none when no context can be made.
    static std::optional<ZstdStreamDecoder> create();

    struct Step {
        std::size_t consumed;  // input bytes taken
        std::size_t produced;  // output bytes written
    };

    // One decompression call from `input` into `output`; none when the data is corrupt.
    std::optional<Step> step(common::ByteSpan input, std::span<std::uint8_t> output);

    enum class FeedError : std::uint8_t { Corrupt, SinkRefused };

    // Decodes all of `input` in 32 KiB blocks, handing each block's output to
    // `sink(ByteSpan) -> bool`; a sink answering false stops the feed (SinkRefused), which
    // is how a caller caps what it holds. Stops when a call fills less than a block with
    // the input used up, or makes no progress. An empty input makes no call.
    template <class Sink>
    std::optional<FeedError> feed(common::ByteSpan input, Sink&& sink);

    // The last call reported a frame completely decoded and flushed. False before any
    // call, and while the input ends inside a frame.
    bool frame_complete() const { return frame_complete_; }

private:
    struct DCtxFree {
        void operator()(ZSTD_DCtx* dctx) const;
    };
    explicit ZstdStreamDecoder(ZSTD_DCtx* dctx) : dctx_(dctx) {}

    std::unique_ptr<ZSTD_DCtx, DCtxFree> dctx_;
    bool frame_complete_ = false;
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
