/*
 * Drives decoding for ZstdStreamDecoder. step alternates between handing out decoded bytes and
 * moving over input. advance is in one of three states: gathering a frame header, stepping over a
 * skippable frame, or feeding the current data frame's next unit to ZstdFrameDecoder. Once the
 * library reports a header whole, begin_frame sizes the window buffer for an in-place or ring
 * decode. Each decoded block lands at write_at and stays pending until drained, and a unit is
 * decoded only once nothing is pending, which is what lets the ring reuse old space.
 */
#include "qzfastobjects/compress/zstd_stream_decoder.hpp"

#include <algorithm>
#include <cstring>

#include "qzfastobjects/compress/compression_info.hpp"
#include "qzfastobjects/compress/zstd_advanced.hpp"

namespace qzfastobjects::compress {

static_assert(ZSTD_FRAMEHEADERSIZE_MAX == 18, "Header::bytes holds the largest frame header");

void ZstdStreamDecoder::DCtxFree::operator()(ZSTD_DCtx* dctx) const { ZSTD_freeDCtx(dctx); }

std::optional<ZstdStreamDecoder> ZstdStreamDecoder::create() {
    ZSTD_DCtx* dctx = ZSTD_createDCtx();
    if (dctx == nullptr) return std::nullopt;
    return ZstdStreamDecoder(dctx);
}

common::ByteSpan ZstdStreamDecoder::pending() const {
    return common::ByteSpan(window_.bytes.get() + window_.out_from, window_.out_to - window_.out_from);
}

std::size_t ZstdStreamDecoder::drain(std::span<std::uint8_t> output) {
    const common::ByteSpan ready = pending();
    const std::size_t n = std::min(ready.size(), output.size());
    // The copy is skipped for n of 0, where either span may carry a null data pointer.
    if (n != 0) std::memcpy(output.data(), ready.data(), n);
    window_.out_from += n;
    return n;
}

std::optional<ZstdStreamDecoder::Step> ZstdStreamDecoder::step(common::ByteSpan input,
                                                               std::span<std::uint8_t> output) {
    if (failed_) return std::nullopt;
    Step done{0, 0};
    for (;;) {
        done.produced += drain(output.subspan(done.produced));
        // Returning while output is pending keeps advance from writing a new block over bytes not
        // yet handed out: 25 bytes pending and 10 bytes of room give produced 10 and stop here.
        if (!pending().empty() || done.consumed == input.size()) return done;
        if (!advance(input, done.consumed)) {
            // The failure sticks, so every later step returns none at its first check.
            failed_ = true;
            return std::nullopt;
        }
    }
}

bool ZstdStreamDecoder::advance(common::ByteSpan input, std::size_t& pos) {
    const common::ByteSpan rest = input.subspan(pos);
    if (!in_frame_) {
        const auto taken = take_header(rest);
        if (!taken) return false;
        pos += *taken;
        return true;
    }
    if (!frame_) {
        // The minimum is taken in 64 bits because a skippable frame's length may exceed what
        // size_t holds.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(skip_left_, rest.size()));
        pos += n;
        skip_left_ -= n;
        if (skip_left_ == 0) end_frame();
        return true;
    }
    const std::size_t want = frame_->next_input();
    // A unit found whole in the input is decoded straight from it with no copy; only a unit split
    // across calls is gathered in unit_.
    if (unit_.empty() && rest.size() >= want) {
        pos += want;
        return decode_unit(rest.first(want));
    }
    const std::size_t n = std::min(want - unit_.size(), rest.size());
    common::append(unit_, rest.first(n));
    pos += n;
    // Still short: the gathered bytes wait in unit_ for the next call's input.
    if (unit_.size() < want) return true;
    const bool decoded = decode_unit(unit_);
    unit_.clear();
    return decoded;
}

std::optional<std::size_t> ZstdStreamDecoder::take_header(common::ByteSpan input) {
    std::size_t taken = 0;
    ZSTD_frameHeader info;
    for (;;) {
        const std::size_t want = ZSTD_getFrameHeader(&info, header_.bytes.data(), header_.size);
        // A header needing more bytes than header_.bytes holds is refused rather than written past
        // its end.
        if (ZSTD_isError(want) || want > header_.bytes.size()) return std::nullopt;
        if (want == 0) break;
        const std::size_t n = std::min(want - header_.size, input.size() - taken);
        // The input ran out mid-header; the bytes so far stay in header_ and the next step
        // continues from them.
        if (n == 0) return taken;
        std::memcpy(header_.bytes.data() + header_.size, input.data() + taken, n);
        header_.size += n;
        taken += n;
    }
    if (!begin_frame(info)) return std::nullopt;
    // Cleared only after begin_frame, which hands these same bytes to ZstdFrameDecoder::begin.
    header_.size = 0;
    return taken;
}

bool ZstdStreamDecoder::begin_frame(const ZSTD_frameHeader& info) {
    in_frame_ = true;
    frame_.reset();
    if (info.frameType == ZSTD_skippableFrame) {
        skip_left_ = info.frameContentSize;
        // An empty skippable frame ends at once, so input that stops right after its header still
        // counts as a finished frame.
        if (skip_left_ == 0) end_frame();
        return true;
    }
    frame_ = ZstdFrameDecoder::begin(dctx_.get(), info, common::ByteSpan(header_.bytes.data(), header_.size));
    if (!frame_) return false;
    const bool in_place = info.frameContentSize <= kMaxOneShotContent;  // "unknown" is past any size
    const std::size_t size = in_place ? static_cast<std::size_t>(info.frameContentSize)
                                      : ZSTD_decodingBufferSize_min(info.windowSize, info.frameContentSize);
    // ZSTD_decodingBufferSize_min reports failure as an error code, not a size.
    if (ZSTD_isError(size)) return false;
    if (size > window_.capacity) {
        // The old buffer goes before the new one is made: never two at once.
        window_.bytes.reset();
        window_.capacity = 0;
        window_.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        window_.capacity = size;
    }
    window_.size = size;
    // For an in-place frame the two sizes are equal, so there is no ring. An unknown content size
    // compares as the largest value, so it always rings.
    window_.ring = size < info.frameContentSize;
    window_.write_at = window_.out_from = window_.out_to = 0;
    return true;
}

bool ZstdStreamDecoder::decode_unit(common::ByteSpan unit) {
    std::span<std::uint8_t> out;
    if (frame_->next_writes()) {
        // As the library's own ring does: a block that might not fit before the end starts
        // over at the front, once all before it has been handed out.
        if (window_.ring && window_.write_at + frame_->info().blockSizeMax > window_.size) window_.write_at = 0;
        out = std::span(window_.bytes.get() + window_.write_at, window_.size - window_.write_at);
    }
    const auto written = frame_->decode(unit, out);
    if (!written) return false;
    // A unit that writes nothing returns 0, so pending stays empty and write_at stays where it
    // was.
    window_.out_from = window_.write_at;
    window_.write_at += *written;
    window_.out_to = window_.write_at;
    // frame_ outlives its frame; begin_frame resets it when the next header is whole.
    if (frame_->ended()) end_frame();
    return true;
}

void ZstdStreamDecoder::end_frame() {
    in_frame_ = false;
    frames_ended_ = true;
}

}  // namespace qzfastobjects::compress
