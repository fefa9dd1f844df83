// A body decodes to the same result whole (decompress_body) and fed piecewise to the
// stream decoder, however it is cut: the payload streams and the whole-body road must
// never disagree about what a body holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/compress/decompress_body.hpp"
#include "qzfastobjects/compress/zstd_stream_decoder.hpp"
#include "streamed.hpp"
#include "zstd_frames.hpp"
#include "tests/qzfastobjects/support/hex.hpp"

namespace qzfastobjects::compress {
namespace {

using qzfastobjects::testing::cat;
using testing::streamed;

Bytes made_frame(const std::string& text) {
    Bytes frame;
    EXPECT_TRUE(compress_body({1, 0, 0, 1}, Bytes(text.begin(), text.end()), frame).has_value());
    return frame;
}

struct Case {
    const char* name;
    Bytes input;
    std::optional<Bytes> expected;  // none: both roads refuse it
};

// A frame declaring `blocks` RLE blocks of 128 KiB under a window of 2^`window_log` bytes.
Bytes rle_frame(std::size_t blocks, unsigned window_log) {
    Bytes frame = testing::frame_header(std::uint64_t{blocks} << 17, window_log);
    for (std::size_t i = 0; i < blocks; ++i) testing::add_rle_block(frame, 'r', std::size_t{1} << 17, i + 1 == blocks);
    return frame;
}

std::vector<Case> cases() {
    const Bytes magic = {0x28, 0xB5, 0x2F, 0xFD};
    const auto far = testing::far_reference_frame();
    const Bytes rle_2k = cat({magic, {0x40, 0x00, 0x00, 0x07}, {0x03, 0x40, 0x00, 'x'}});  // RLE of 2048 bytes
    return {
        // Declares 0 bytes, so its largest block is 0 bytes: an empty RLE block's one
        // stored byte does not fit.
        {"empty RLE block in a frame declaring nothing",
         cat({magic, {0x20, 0x00}, {0x02, 0x00, 0x00, 0x00}, {0x01, 0x00, 0x00}}), std::nullopt},
        {"empty last RLE block in a frame declaring nothing", cat({magic, {0x20, 0x00}, {0x03, 0x00, 0x00, 0x41}}),
         std::nullopt},
        {"RLE block larger than the 1 KiB window", rle_2k, std::nullopt},
        // A compressed block of 0 bytes cannot hold a literals section.
        {"empty compressed block", cat({magic, {0x20, 0x00}, {0x05, 0x00, 0x00}}), std::nullopt},
        {"empty compressed block, then a raw one", cat({magic, {0x20, 0x01}, {0x04, 0x00, 0x00}, {0x09, 0x00, 0x00, 'A'}}),
         std::nullopt},
        // Declares 5 bytes and ends with an empty block after 1.
        {"fewer bytes than declared, then an empty last block",
         cat({magic, {0x20, 0x05}, {0x08, 0x00, 0x00, 'A'}, {0x01, 0x00, 0x00}}), std::nullopt},
        {"more bytes than declared", cat({magic, {0x20, 0x01}, {0x10, 0x00, 0x00, 'A', 'B'}, {0x01, 0x00, 0x00}}),
         std::nullopt},
        // A 256 MiB window declared by a 1-byte frame: the one-shot decoder would need no
        // window, but the window rule is read off the header alike on both roads.
        {"huge window, small declared size", cat({magic, {0x80, 0x90, 0x01, 0x00, 0x00, 0x00}, {0x09, 0x00, 0x00, 'A'}}),
         std::nullopt},
        {"huge window, no declared size", cat({magic, {0x00, 0x90}, {0x09, 0x00, 0x00, 'A'}}), std::nullopt},
        // Past what is decoded in place, a frame goes through the ring of its window.
        {"huge window, declared past the in-place size", rle_frame(65, 28), std::nullopt},
        {"largest window, declared past the in-place size", rle_frame(65, 23), Bytes(std::size_t{65} << 17, 'r')},
        // The one-shot decoder keeps the whole output as history; decoded in place, so
        // does the stream decoder.
        {"matches reaching past the declared window", far.frame, far.content},
        {"empty frame as written", cat({magic, {0x20, 0x00}, {0x01, 0x00, 0x00}}), Bytes{}},
        {"frames and a skippable frame",
         cat({made_frame("alpha "), {0x50, 0x2A, 0x4D, 0x18, 2, 0, 0, 0, 7, 7}, made_frame("beta")}),
         Bytes{'a', 'l', 'p', 'h', 'a', ' ', 'b', 'e', 't', 'a'}},
        {"an empty skippable frame after a frame", cat({made_frame("gamma"), {0x5F, 0x2A, 0x4D, 0x18, 0, 0, 0, 0}}),
         Bytes{'g', 'a', 'm', 'm', 'a'}},
        {"only a skippable frame", {0x50, 0x2A, 0x4D, 0x18, 1, 0, 0, 0, 9}, Bytes{}},
        {"a frame and the start of another", cat({made_frame("alpha"), {0x28, 0xB5}}), std::nullopt},
    };
}

TEST(RoadAgreement, EveryCutGivesTheWholeBodyAnswer) {
    for (const Case& c : cases()) {
        const auto whole = decompress_body(c.input);
        if (c.expected) {
            ASSERT_TRUE(whole.has_value()) << c.name << ": " << whole.error().debug();
            EXPECT_EQ(*whole, *c.expected) << c.name;
        } else {
            EXPECT_FALSE(whole.has_value()) << c.name;
        }
        for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{64},
                                  std::size_t{0}})
            EXPECT_EQ(streamed(c.input, piece), c.expected) << c.name << ", pieces of " << piece;
    }
}

// The one disagreement the roads are known to have, about frames that break the format: a
// frame declaring more than is decoded in place whose matches reach farther back than its
// window (made here by relabelling an 8 MiB window as 128 KiB). Decoded in one call it has
// its whole output as history; the stream decoder keeps a ring of the window and two blocks,
// and refuses the frame where a match reaches past what the ring holds. It never hands out
// other bytes than the whole road's.
TEST(RoadAgreement, AFrameReachingPastItsWindowDecodesWholeOrIsRefusedInPieces) {
    const std::size_t size = std::size_t{9} << 20;
    Bytes noise(size);
    std::uint64_t x = 5;
    for (std::uint8_t& b : noise) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        b = static_cast<std::uint8_t>(x >> 56);
    }
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_windowLog, 23);
    constexpr std::size_t kRing = 3 * (std::size_t{1} << 17);  // where a 128 KiB window's ring starts over
    int refused = 0;
    // A 16 KiB copy, at a point of the ring, of what lies `back` bytes before it.
    for (const auto& [at, back] : {std::pair{kRing * 5 + (200 << 10), kRing + (100 << 10)},
                                   std::pair{kRing * 5 + (10 << 10), kRing + (50 << 10)},
                                   std::pair{kRing * 7 + (380 << 10), kRing - (100 << 10)}}) {
        Bytes source = noise;
        std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(at - back), 16384,
                    source.begin() + static_cast<std::ptrdiff_t>(at));
        Bytes frame(ZSTD_compressBound(size));
        frame.resize(ZSTD_compress2(cctx, frame.data(), frame.size(), source.data(), size));
        ASSERT_EQ(frame[5], 0x68);  // the window descriptor of 8 MiB
        frame[5] = 0x38;            // 128 KiB
        const auto whole = decompress_body(frame);
        ASSERT_TRUE(whole.has_value());
        EXPECT_TRUE(*whole == source);
        const auto pieces = streamed(frame, 65536);
        if (pieces) {
            EXPECT_TRUE(*pieces == source);
        } else {
            ++refused;
        }
    }
    ZSTD_freeCCtx(cctx);
    EXPECT_GT(refused, 0);
}

// Output that a frame decoded in place has not yet handed out is kept for the next step,
// and the decoder reports the frame finished only once all of it is out.
TEST(RoadAgreement, SmallOutputStepsDrainAFrameDecodedInPlace) {
    const Bytes frame = made_frame(std::string(5000, 'q') + "end");
    auto decoder = ZstdStreamDecoder::create();
    std::array<std::uint8_t, 100> room;
    Bytes out;
    std::size_t pos = 0;
    for (int guard = 0; guard < 1000; ++guard) {
        const auto step = decoder->step(ByteSpan(frame).subspan(pos), room);
        ASSERT_TRUE(step.has_value());
        pos += step->consumed;
        out.insert(out.end(), room.begin(), room.begin() + static_cast<std::ptrdiff_t>(step->produced));
        if (step->consumed == 0 && step->produced == 0) break;
        if (out.size() < 5003) {
            EXPECT_FALSE(decoder->frame_complete());
        }
    }
    EXPECT_EQ(pos, frame.size());
    EXPECT_EQ(out.size(), 5003u);
    EXPECT_TRUE(decoder->frame_complete());
}

}  // namespace
}  // namespace qzfastobjects::compress
