// decompress_body over arbitrary bytes, with the streamed output capped low so that no
// input can make the run hold more than a few tens of MiB. The stream decoder, fed the
// same bytes whole, byte by byte and in cuts drawn from the input, must agree with it:
// the same content when it decodes, a refusal when it does not. A frame asking for a
// window past 8 MiB, found by the library's own frame walk, or a block stating more than
// its frame's largest block, is refused on every road.
//
// Then the production road, with its 1 GiB limit, on every input whose blocks cannot
// produce more than a run can hold. What a frame declares does not count towards that:
// a frame declaring 1 GiB over a few bytes of blocks is fuzzed at full size, and must
// neither allocate what it declares (run with -malloc_limit_mb to see it) nor decode
// differently from the capped road.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/compress/decompress_body.hpp"
#include "qzfastobjects/compress/frame_window.hpp"
#include "qzfastobjects/compress/zstd_stream_decoder.hpp"

using namespace qzfastobjects;
using namespace qzfastobjects::compress;

namespace {

constexpr std::size_t kStreamCap = std::size_t{16} << 20;
// Byte-by-byte feeding costs a library call per byte; longer inputs get the drawn cuts.
constexpr std::size_t kMaxBytewise = 1024;
constexpr std::uint64_t kFullRoadBudget = std::uint64_t{256} << 20;

void check(bool condition) {
    if (!condition) std::abort();
}

// Cut lengths from 1 to 2^k, k itself drawn, from a generator seeded by the input, so that
// every input comes with its own cuts and a mutation moves them.
class Cuts {
public:
    explicit Cuts(ByteSpan input) {
        for (const std::uint8_t b : input) state_ = (state_ ^ b) * 0x100000001B3ull;
    }
    std::size_t next() {
        const std::uint64_t r = draw();
        return 1 + static_cast<std::size_t>((r >> 8) & ((std::uint64_t{1} << (r % 13)) - 1));
    }

private:
    std::uint64_t draw() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t state_ = 0xCBF29CE484222325ull;
};

// The stream decoder's content for `input` fed in pieces of `cut()` bytes; none when it
// refuses the data, holds more than the cap, or the input ends inside a frame.
template <class Cut>
std::optional<Bytes> streamed(ByteSpan input, Cut cut) {
    auto decoder = ZstdStreamDecoder::create();
    check(decoder.has_value());
    Bytes out;
    for (std::size_t pos = 0; pos < input.size();) {
        const std::size_t piece = std::min(cut(), input.size() - pos);
        const auto error = decoder->feed(input.subspan(pos, piece), [&](ByteSpan produced) {
            common::append(out, produced);
            return out.size() <= kStreamCap;
        });
        if (error) return std::nullopt;
        pos += piece;
    }
    if (!decoder->frame_complete()) return std::nullopt;
    return out;
}

bool same(ByteSpan a, ByteSpan b) { return std::ranges::equal(a, b); }

// Whether a frame of `input` declares more than is decoded in place. Its history on the
// stream road is then only its window, where a one-call decode keeps all of its output: a
// frame whose matches reach farther back than its window (no encoder writes one) may decode
// whole and be refused in pieces, the one disagreement the roads are known to have.
bool declares_past_in_place(ByteSpan input) {
    for (std::size_t pos = 0; pos < input.size();) {
        ZSTD_frameHeader info;
        if (ZSTD_getFrameHeader(&info, input.data() + pos, input.size() - pos) != 0) return false;
        if (info.frameType != ZSTD_skippableFrame && info.frameContentSize != ZSTD_CONTENTSIZE_UNKNOWN &&
            info.frameContentSize > kMaxOneShotContent)
            return true;
        const std::size_t length = ZSTD_findFrameCompressedSize(input.data() + pos, input.size() - pos);
        if (ZSTD_isError(length)) return false;
        pos += length;
    }
    return false;
}

void check_agrees(ByteSpan input, const Result<SharedBytes, WireError>& body, const std::optional<Bytes>& stream) {
    if (body && !stream && declares_past_in_place(input)) return;
    check(body.has_value() == stream.has_value());
    if (body) check(same(*stream, *body));
}

// Whether a frame of `input` asks for a window past the rule's limit, its frames found by
// the library's own walk rather than the module's; the roads must then all refuse.
bool asks_past_the_window_limit(ByteSpan input) {
    for (std::size_t pos = 0; pos < input.size();) {
        ZSTD_frameHeader info;
        if (ZSTD_getFrameHeader(&info, input.data() + pos, input.size() - pos) != 0) return false;
        if (info.frameType != ZSTD_skippableFrame && info.windowSize > kMaxFrameWindow) return true;
        const std::size_t length = ZSTD_findFrameCompressedSize(input.data() + pos, input.size() - pos);
        if (ZSTD_isError(length)) return false;
        pos += length;
    }
    return false;
}

// Whether a block of `input` stores or, raw or RLE, states more than its frame's largest
// block, min(window, 128 KiB), read here by a walk of its own over the frames the library
// finds; the roads must then all refuse. (A compressed block regenerating more only shows
// when decoded: there the roads are held to each other.)
bool breaks_the_block_maximum(ByteSpan input) {
    for (std::size_t pos = 0; pos < input.size();) {
        ZSTD_frameHeader info;
        if (ZSTD_getFrameHeader(&info, input.data() + pos, input.size() - pos) != 0) return false;
        const std::size_t length = ZSTD_findFrameCompressedSize(input.data() + pos, input.size() - pos);
        if (ZSTD_isError(length)) return false;
        if (info.frameType != ZSTD_skippableFrame) {
            for (std::size_t at = pos + info.headerSize; at + 3 <= pos + length;) {
                const std::uint32_t header = input[at] | input[at + 1] << 8 | input[at + 2] << 16;
                const std::uint32_t type = (header >> 1) & 3, stated = header >> 3;
                if (stated > info.blockSizeMax && type != 3) return true;
                if (header & 1) break;
                at += 3 + (type == 1 ? 1 : stated);
            }
        }
        pos += length;
    }
    return false;
}

bool failed_as_corrupt(const Result<SharedBytes, WireError>& body) {
    return !body && body.error().reason() == "zstd decompression failed";
}

// decompress_body at its production limit against the capped road's answer `capped`:
// the same wherever the cap did not decide, within the headers' bound, and the same
// through the caller-buffer entry when it is decoded one-shot.
void check_full_road(ByteSpan input, const Result<SharedBytes, WireError>& capped) {
    const std::uint64_t bound = expected_output(input);
    if (bound > kFullRoadBudget) return;
    const auto full = decompress_body(input);
    if (capped || failed_as_corrupt(capped)) {
        check(full.has_value() == capped.has_value());
        if (full) check(same(*full, *capped));
        else check(failed_as_corrupt(full));
    }
    if (full) check(full->size() <= bound);
    const auto size = one_shot_size(input);
    check(size.has_value() || failed_as_corrupt(full));
    if (size && *size) {
        Bytes out(**size);
        const auto into = decompress_into(input, out);
        check(into.has_value() == full.has_value());
        if (full) check(same(out, *full));
    }
    // Given the room the first frame declares, as a caller trusting its header would, the
    // caller-buffer entry applies every rule itself: it decodes nothing the road refuses.
    const unsigned long long declared = ZSTD_getFrameContentSize(input.data(), input.size());
    if (declared <= kStreamCap) {
        Bytes room(static_cast<std::size_t>(declared));
        if (decompress_into(input, room)) check((full && same(room, *full)) || declares_past_in_place(input));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteSpan input(data, size);

    const auto body = decompress_body_capped(input, kStreamCap);
    if (!body) {
        const auto reason = body.error().reason();
        check(reason == "zstd decompression failed" || reason == "zstd stream output exceeds limit");
    }
    // Every other road is held to this one below, so this one alone meets the window rule here.
    if (asks_past_the_window_limit(input) || breaks_the_block_maximum(input)) check(!body.has_value());
    check_agrees(input, body, streamed(input, [&] { return size; }));
    if (size <= kMaxBytewise) check_agrees(input, body, streamed(input, [] { return std::size_t{1}; }));
    Cuts cuts(input);
    check_agrees(input, body, streamed(input, [&] { return cuts.next(); }));
    check_full_road(input, body);

    // Any input compresses and comes back unchanged.
    Bytes frame = {0xEE};
    check(compress_body({1, 0, 0, static_cast<std::uint8_t>(size & 1)}, input, frame).has_value());
    const auto back = decompress_body(ByteSpan(frame).subspan(1));
    check(back.has_value() && same(*back, input));
    return 0;
}
