#include "qzfastobjects/compress/zstd_stream_decoder.hpp"

#include "qzfastobjects/compress/zstd_advanced.hpp"

#include <algorithm>
#include <cstring>

#include "qzfastobjects/compress/compression_info.hpp"
#include "qzfastobjects/compress/frame_window.hpp"

namespace qzfastobjects::compress {

static_assert(ZSTD_FRAMEHEADERSIZE_MAX == 18, "Header::bytes holds the largest frame header");

void ZstdStreamDecoder::DCtxFree::operator()(ZSTD_DCtx* dctx) const { ZSTD_freeDCtx(dctx); }

std::optional<ZstdStreamDecoder> ZstdStreamDecoder::create() {
    ZSTD_DCtx* dctx = ZSTD_createDCtx();
    if (dctx == nullptr) return std::nullopt;
    return ZstdStreamDecoder(dctx);
}

common::ByteSpan ZstdStreamDecoder::pending() const {
    return common::ByteSpan(in_place_.get() + in_place_handed_, in_place_written_ - in_place_handed_);
}

std::size_t ZstdStreamDecoder::drain(std::span<std::uint8_t> output) {
    const common::ByteSpan ready = pending();
    const std::size_t n = std::min(ready.size(), output.size());
    if (n != 0) std::memcpy(output.data(), ready.data(), n);
    in_place_handed_ += n;
    return n;
}

bool ZstdStreamDecoder::begin_frame() {
    ZSTD_frameHeader info;
    if (ZSTD_getFrameHeader(&info, header_.bytes.data(), header_.size) != 0 || !window_accepted(info)) return false;
    const bool sized = info.frameType == ZSTD_frame && info.frameContentSize != ZSTD_CONTENTSIZE_UNKNOWN;
    declared_ = sized ? std::optional<std::uint64_t>(info.frameContentSize) : std::nullopt;
    frame_produced_ = 0;
    walk_.reset();
    data_frame_ = info.frameType == ZSTD_frame;
    walk_block_size_max_ = static_cast<std::size_t>(info.blockSizeMax);
    walk_checksum_ = info.checksumFlag != 0;
    decoding_in_place_ = sized && info.frameContentSize <= kMaxOneShotContent;
    in_place_size_ = decoding_in_place_ ? static_cast<std::size_t>(info.frameContentSize) : 0;
    in_place_ = in_place_size_ == 0 ? nullptr : std::make_unique_for_overwrite<std::uint8_t[]>(in_place_size_);
    in_place_written_ = in_place_handed_ = 0;
    ZSTD_DCtx* dctx = dctx_.get();
    return !ZSTD_isError(ZSTD_DCtx_reset(dctx, ZSTD_reset_session_only)) &&
           !ZSTD_isError(ZSTD_DCtx_setParameter(dctx, ZSTD_d_stableOutBuffer, decoding_in_place_ ? 1 : 0));
}

std::optional<std::size_t> ZstdStreamDecoder::take_header(common::ByteSpan input) {
    std::size_t taken = 0;
    for (;;) {
        ZSTD_frameHeader info;
        const std::size_t want = ZSTD_getFrameHeader(&info, header_.bytes.data(), header_.size);
        if (ZSTD_isError(want) || want > header_.bytes.size()) return std::nullopt;
        if (want == 0) break;
        const std::size_t n = std::min(want - header_.size, input.size() - taken);
        if (n == 0) return taken;
        std::memcpy(header_.bytes.data() + header_.size, input.data() + taken, n);
        header_.size += n;
        taken += n;
    }
    if (!begin_frame()) return std::nullopt;
    in_frame_ = true;
    // The header alone: with no whole frame in sight the library cannot take its
    // whole-frame path, whose rules differ from those of piecewise decoding.
    std::size_t produced = 0;
    const auto replayed = decode(common::ByteSpan(header_.bytes.data(), header_.size), {}, produced);
    if (!replayed || *replayed != header_.size) return std::nullopt;
    header_.size = 0;
    // Only now, so that the walk starts at the first block.
    if (in_frame_ && data_frame_) walk_.emplace(walk_block_size_max_, walk_checksum_);
    return taken;
}

std::optional<std::size_t> ZstdStreamDecoder::decode(common::ByteSpan input, std::span<std::uint8_t> output,
                                                    std::size_t& produced) {
    ZSTD_inBuffer in{input.data(), input.size(), 0};
    std::size_t hint;
    if (decoding_in_place_) {
        // The same buffer on every call of the frame, as stable-output mode requires; a
        // frame declaring nothing still needs a non-null pointer.
        static std::uint8_t no_room;
        ZSTD_outBuffer out{in_place_ ? in_place_.get() : &no_room, in_place_size_, in_place_written_};
        hint = ZSTD_decompressStream(dctx_.get(), &out, &in);
        if (ZSTD_isError(hint)) return std::nullopt;
        frame_produced_ += out.pos - in_place_written_;
        in_place_written_ = out.pos;
    } else {
        ZSTD_outBuffer out{output.data(), output.size(), 0};
        hint = ZSTD_decompressStream(dctx_.get(), &out, &in);
        if (ZSTD_isError(hint)) return std::nullopt;
        frame_produced_ += out.pos;
        produced += out.pos;
    }
    // The library never reads past a frame's end, so the walk takes all it took.
    if (walk_ && (walk_->advance(input.first(in.pos)) != in.pos || walk_->broken())) return std::nullopt;
    if (declared_ && frame_produced_ > *declared_) return std::nullopt;
    // 0 is the library's word for "a frame ended here and all of it has been flushed";
    // it stops at every frame's end, so this call's input did not reach into the next.
    if (hint == 0 && !end_frame()) return std::nullopt;
    return in.pos;
}

bool ZstdStreamDecoder::end_frame() {
    if (declared_ && frame_produced_ != *declared_) return false;
    if (data_frame_ && !(walk_ && walk_->finished())) return false;
    in_frame_ = false;
    frames_ended_ = true;
    return true;
}

std::optional<ZstdStreamDecoder::Step> ZstdStreamDecoder::step(common::ByteSpan input,
                                                               std::span<std::uint8_t> output) {
    if (failed_) return std::nullopt;
    Step done{0, drain(output)};
    if (done.produced == output.size() && !output.empty()) return done;
    if (!pending().empty()) return done;
    if (!in_frame_) {
        const auto taken = take_header(input);
        if (!taken) {
            failed_ = true;
            return std::nullopt;
        }
        done.consumed = *taken;
        if (!in_frame_) return done;
    }
    const auto used = decode(input.subspan(done.consumed), output.subspan(done.produced), done.produced);
    if (!used) {
        failed_ = true;
        return std::nullopt;
    }
    done.consumed += *used;
    done.produced += drain(output.subspan(done.produced));
    return done;
}

}  // namespace qzfastobjects::compress
