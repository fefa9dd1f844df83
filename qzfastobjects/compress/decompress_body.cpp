#include "qzfastobjects/compress/decompress_body.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "qzfastobjects/compress/frame_window.hpp"
#include "qzfastobjects/compress/thread_contexts.hpp"
#include "qzfastobjects/compress/zstd_advanced.hpp"
#include "qzfastobjects/compress/zstd_block_walk.hpp"
#include "qzfastobjects/compress/zstd_frame_decoder.hpp"
#include "qzfastobjects/compress/zstd_stream_decoder.hpp"

namespace qzfastobjects::compress {

using common::Unexpected;

namespace {

constexpr std::size_t kFirstStreamBlock = std::size_t{128} << 10;
// How many times its compressed size a body may declare and still be given its whole buffer
// before anything is decoded. Blocks of a few bytes can each claim a whole block's output,
// so past this a body's buffer grows as its output appears instead: a buffer made whole is
// never more than this multiple of the input, even while it stays unwritten.
constexpr std::uint64_t kTrustedRatio = 1024;

WireError failed() { return WireError::invalid("zstd decompression failed"); }

// Room for output, added as the decoder needs it and left unwritten until it writes
// there: realloc moves a large buffer's pages rather than copying them, and pages never
// written cost nothing, so the output costs what has really been produced.
class GrowingOutput {
public:
    GrowingOutput() = default;
    GrowingOutput(const GrowingOutput&) = delete;
    GrowingOutput& operator=(const GrowingOutput&) = delete;
    ~GrowingOutput() { std::free(data_); }

    std::size_t size() const { return size_; }
    void resize(std::size_t n) {
        void* moved = std::realloc(data_, n);
        if (moved == nullptr) throw std::bad_alloc();
        data_ = static_cast<std::uint8_t*>(moved);
        size_ = n;
    }
    std::span<std::uint8_t> from(std::size_t offset) { return {data_ + offset, size_ - offset}; }
    // The first `n` bytes, the rest of the room given back.
    SharedBytes take(std::size_t n) {
        if (n == 0) return {};
        resize(n);
        size_ = 0;
        const std::shared_ptr<const void> owner(std::exchange(data_, nullptr), [](std::uint8_t* p) { std::free(p); });
        return SharedBytes::adopt(owner, ByteSpan(static_cast<const std::uint8_t*>(owner.get()), n));
    }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Grows the output geometrically from a modest start, so a frame that lies about its size
// (or says nothing) costs memory only as its output really appears; the room never passes
// one byte beyond the limit, which is what tells "exactly the limit" from "more", and the
// output is refused as soon as it fills that byte.
Result<SharedBytes, WireError> decompress_streaming(ByteSpan compressed, std::size_t limit) {
    auto decoder = ZstdStreamDecoder::create();
    if (!decoder) return Unexpected(failed());
    const std::size_t ceiling = limit + 1;
    GrowingOutput out;
    out.resize(std::min(ceiling, std::max(kFirstStreamBlock, compressed.size() * 4)));
    std::size_t produced = 0;
    std::size_t pos = 0;
    for (;;) {
        if (produced == out.size()) {
            if (out.size() == ceiling) return Unexpected(WireError::invalid("zstd stream output exceeds limit"));
            out.resize(out.size() > ceiling / 2 ? ceiling : out.size() * 2);
        }
        const auto step = decoder->step(compressed.subspan(pos), out.from(produced));
        if (!step) return Unexpected(failed());
        pos += step->consumed;
        produced += step->produced;
        if (pos == compressed.size() && (produced < out.size() || decoder->frame_complete())) break;
        if (step->consumed == 0 && step->produced == 0) break;
    }
    if (produced > limit) return Unexpected(WireError::invalid("zstd stream output exceeds limit"));
    // The library reports no error when the input simply stops (empty input included);
    // a body is whole only if its last frame was finished.
    if (pos != compressed.size() || !decoder->frame_complete()) return Unexpected(failed());
    return out.take(produced);
}

// One frame as its frame and block headers describe it, read without decoding anything.
struct FrameSurvey {
    std::optional<std::size_t> length;      // none: cut short, or a block breaks a rule of ZstdBlockWalk
    std::optional<std::uint64_t> declared;  // the content size a data frame declares
    std::uint64_t bound = 0;                // the most its blocks present can produce
    bool skippable = false;
};

// The frame that begins `rest`; none when its header is unreadable or asks for a window
// that no road keeps.
std::optional<FrameSurvey> survey_frame(ByteSpan rest) {
    ZSTD_frameHeader info;
    if (ZSTD_getFrameHeader(&info, rest.data(), rest.size()) != 0 || !window_accepted(info)) return std::nullopt;
    FrameSurvey frame;
    frame.skippable = info.frameType == ZSTD_skippableFrame;
    if (frame.skippable) {
        // The library leaves headerSize at 0 for these; the frame's length field (its
        // "content size" here) counts what follows the 8-byte header.
        if (rest.size() - ZSTD_SKIPPABLEHEADERSIZE >= info.frameContentSize)
            frame.length = ZSTD_SKIPPABLEHEADERSIZE + static_cast<std::size_t>(info.frameContentSize);
        return frame;
    }
    if (info.frameContentSize != ZSTD_CONTENTSIZE_UNKNOWN) frame.declared = info.frameContentSize;
    ZstdBlockWalk walk(info.blockSizeMax, info.checksumFlag != 0);
    const std::size_t walked = walk.advance(rest.subspan(info.headerSize));
    frame.bound = walk.output_bound();
    if (walk.finished()) frame.length = info.headerSize + walked;
    return frame;
}

// The content that the frames of `compressed` declare together, when it is decoded in one
// call; none when the stream decides: a frame declares nothing, the total passes `limit`
// (so the survey never runs longer than it must), or it passes 8 MiB and kTrustedRatio
// times the input. The total of all frames, not just the first: a later frame must fit the
// one-shot buffer too, else concatenated frames would fail one-shot where the stream
// decodes them. Short of those, what is sure to fail fails here, before any buffer is
// made, and as the stream decoder would fail on it: an unreadable header, a window past
// kMaxFrameWindow, a frame cut short or breaking a block rule, or a frame declaring more
// than its blocks can produce.
Result<std::optional<std::size_t>, WireError> plan_one_shot(ByteSpan compressed, std::uint64_t limit) {
    std::uint64_t total = 0;
    std::size_t pos = 0;
    do {
        const auto frame = survey_frame(compressed.subspan(pos));
        if (!frame) return Unexpected(failed());
        if (!frame->skippable) {
            if (!frame->declared || *frame->declared > limit - total) return std::nullopt;
            total += *frame->declared;
            if (*frame->declared > frame->bound) return Unexpected(failed());
        }
        if (!frame->length) return Unexpected(failed());
        pos += *frame->length;
    } while (pos < compressed.size());
    if (total > kMaxOneShotContent && total / kTrustedRatio > compressed.size()) return std::nullopt;
    return static_cast<std::size_t>(total);
}

}  // namespace

Result<std::optional<std::size_t>, WireError> one_shot_size(ByteSpan compressed) {
    return plan_one_shot(compressed, kMaxStreamOutput);
}

Result<void, WireError> decompress_into(ByteSpan compressed, std::span<std::uint8_t> out) {
    auto lease = ThreadDctxLease::take();
    if (!lease) return Unexpected(WireError::invalid("zstd dctx init"));
    std::size_t pos = 0;
    std::size_t written = 0;
    do {
        const ByteSpan rest = compressed.subspan(pos);
        ZSTD_frameHeader info;
        if (ZSTD_getFrameHeader(&info, rest.data(), rest.size()) != 0) return Unexpected(failed());
        if (info.frameType == ZSTD_skippableFrame) {
            if (rest.size() - ZSTD_SKIPPABLEHEADERSIZE < info.frameContentSize) return Unexpected(failed());
            pos += ZSTD_SKIPPABLEHEADERSIZE + static_cast<std::size_t>(info.frameContentSize);
            continue;
        }
        auto frame = ZstdFrameDecoder::begin(lease->get(), info, rest.first(info.headerSize));
        if (!frame) return Unexpected(failed());
        pos += info.headerSize;
        // Each block straight into its place in `out`, right after the one before.
        while (!frame->ended()) {
            const std::size_t unit = frame->next_input();
            if (unit > compressed.size() - pos) return Unexpected(failed());
            const auto made = frame->decode(compressed.subspan(pos, unit), out.subspan(written));
            if (!made) return Unexpected(failed());
            pos += unit;
            written += *made;
        }
    } while (pos < compressed.size());
    if (written != out.size()) return Unexpected(failed());
    return {};
}

Result<SharedBytes, WireError> decompress_body_capped(ByteSpan compressed, std::size_t stream_limit) {
    // Whatever the frames declare within the output limit, and their blocks can produce,
    // is decoded at the library's full speed into a buffer of exactly that size, which
    // costs its pages only as the library writes them.
    const auto size = QZ_TRY(plan_one_shot(compressed, std::max<std::uint64_t>(kMaxOneShotContent, stream_limit)));
    if (!size) return decompress_streaming(compressed, stream_limit);
    const std::shared_ptr<std::uint8_t[]> out = std::make_shared_for_overwrite<std::uint8_t[]>(*size);
    QZ_TRY(decompress_into(compressed, std::span(out.get(), *size)));
    return SharedBytes::adopt(out, ByteSpan(out.get(), *size));
}

Result<SharedBytes, WireError> decompress_body(ByteSpan compressed) {
    return decompress_body_capped(compressed, kMaxStreamOutput);
}

std::uint64_t expected_output(ByteSpan compressed) {
    std::uint64_t total = 0;
    std::size_t pos = 0;
    while (pos < compressed.size()) {
        const auto frame = survey_frame(compressed.subspan(pos));
        if (!frame) break;
        total += frame->declared ? std::min(*frame->declared, frame->bound) : frame->bound;
        if (!frame->length) break;
        pos += *frame->length;
    }
    // Neither road produces more than one byte past the stream limit.
    return std::min<std::uint64_t>(total, std::uint64_t{kMaxStreamOutput} + 1);
}

}  // namespace qzfastobjects::compress
