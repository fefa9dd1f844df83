// The zstd frame rules hold alike on every road that decodes a body: whole (one call into an
// exact buffer, or the growing buffer), into a caller's buffer (decompress_into), through the
// stream decoder however it is cut, and in chunks (in memory or streamed by a producer). A
// frame the rules let through decodes to the same bytes on all of them; one they refuse is
// refused by all of them, the sizes it declares notwithstanding:
//  - the window rule: a frame may ask for a window of at most 8 MiB;
//  - the block maximum: no block may store or produce more than the frame's largest block,
//    min(window, 128 KiB).
// Frames are spelled here from the format's header and block rules; the module's own frames
// at every level code must decode too.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/compress/decompress_body.hpp"
#include "qzfastobjects/compress/frame_window.hpp"
#include "qzfastobjects/payload/payload_stream.hpp"
#include "tests/qzfastobjects/compress/streamed.hpp"
#include "tests/qzfastobjects/compress/zstd_frames.hpp"
#include "payload_test_support.hpp"

namespace qzfastobjects::payload {
namespace {

using compress::testing::add_block;
using compress::testing::add_raw_block;
using compress::testing::add_rle_block;
using compress::testing::BlockType;
using compress::testing::frame_header;
using compress::testing::long_match_frame;
using compress::testing::raw_block_frame;
using compress::testing::rle_literals_frame;
using compress::testing::single_segment_header;
using testing::cut;
using testing::drain;
using testing::feed_and_drain;
using testing::cat;
using testing::hex;

constexpr std::size_t kBlock = std::size_t{1} << 17;

Bytes raw_frame(Bytes header, std::string_view content) {
    add_raw_block(header, content, true);
    return header;
}

// `blocks` RLE blocks of 128 KiB of 'r', then `tail` bytes of 't' in a last raw block.
Bytes rle_frame(Bytes header, std::size_t blocks, std::size_t tail = 0) {
    for (std::size_t i = 0; i < blocks; ++i) add_rle_block(header, 'r', kBlock, tail == 0 && i + 1 == blocks);
    if (tail != 0) add_raw_block(header, std::string(tail, 't'), true);
    return header;
}

Bytes rle_content(std::size_t blocks, std::size_t tail = 0) {
    Bytes out(blocks * kBlock, 'r');
    out.insert(out.end(), tail, 't');
    return out;
}

// Text that repeats every 64 KiB: the strongest level compresses it in a moment, and a body
// past 8 MiB is where each level writes its largest window.
Bytes text(std::size_t size) {
    static const char* const words[] = {"alpha ", "beta ", "gamma ", "window ", "frame\n"};
    Bytes period;
    std::uint32_t x = 1;
    while (period.size() < (std::size_t{1} << 16)) {
        x = x * 1103515245u + 12345u;
        const std::string_view word = words[(x >> 16) % 5];
        period.insert(period.end(), word.begin(), word.end());
    }
    period.resize(std::size_t{1} << 16);
    Bytes out;
    while (out.size() < size) common::append(out, period);
    out.resize(size);
    return out;
}

std::uint64_t window_of(ByteSpan frame) {
    ZSTD_frameHeader info;
    EXPECT_EQ(ZSTD_getFrameHeader(&info, frame.data(), frame.size()), 0u);
    return info.windowSize;
}

struct Case {
    std::string name;
    Bytes frames;
    std::optional<Bytes> content;  // none: every road refuses the frames
};

std::vector<Case> window_cases() {
    const Bytes x{'x'};
    const Bytes xy{'x', 'y'};
    const std::size_t over_in_place = 80;  // 10 MiB of RLE blocks: past what is decoded in place
    std::vector<Case> table = {
        {"1 KiB window, declared", raw_frame(frame_header(1, 10), "x"), x},
        {"1 KiB window, undeclared", raw_frame(frame_header(std::nullopt, 10), "x"), x},
        {"128 KiB window, undeclared", raw_frame(frame_header(std::nullopt, 17), "x"), x},
        {"8 MiB window, declared", raw_frame(frame_header(1, 23), "x"), x},
        {"8 MiB window, undeclared, 10 MiB", rle_frame(frame_header(std::nullopt, 23), over_in_place),
         rle_content(over_in_place)},
        {"8 MiB window, declaring 10 MiB", rle_frame(frame_header(over_in_place * kBlock, 23), over_in_place),
         rle_content(over_in_place)},
        {"8 MiB + 1 MiB window, declared", raw_frame(frame_header(1, 23, 1), "x"), std::nullopt},
        {"8 MiB + 1 MiB window, undeclared", raw_frame(frame_header(std::nullopt, 23, 1), "x"), std::nullopt},
        {"8 MiB + 1 MiB window, declaring 10 MiB", rle_frame(frame_header(over_in_place * kBlock, 23, 1), over_in_place),
         std::nullopt},
        {"2^27 window, undeclared, 32 RLE blocks", rle_frame(hex("28b52ffd 00 88"), 32), std::nullopt},
        {"2^27 window, declared", raw_frame(frame_header(1, 27), "x"), std::nullopt},
        // A frame declaring 1 byte under a window just above 2^31, as a sender sent it.
        {"2^31 + 2^28 window, declaring 1 byte", hex("28b52ffd c0 a9 0100000000000000 0b0000 78"), std::nullopt},
        {"single segment of 1 byte", raw_frame(single_segment_header(1), "x"), x},
        {"single segment of 8 MiB", rle_frame(single_segment_header(64 * kBlock), 64), rle_content(64)},
        {"single segment of 8 MiB + 1", rle_frame(single_segment_header(64 * kBlock + 1), 64, 1), std::nullopt},
        {"frames of 128 KiB and 8 MiB windows",
         cat({raw_frame(frame_header(1, 17), "x"), raw_frame(frame_header(std::nullopt, 23), "y")}), xy},
        {"a frame of 128 KiB window, then one past 8 MiB",
         cat({raw_frame(frame_header(1, 17), "x"), raw_frame(frame_header(1, 24), "y")}), std::nullopt},
        {"a frame past 8 MiB, then one of 128 KiB",
         cat({raw_frame(frame_header(std::nullopt, 24), "x"), raw_frame(frame_header(1, 17), "y")}), std::nullopt},
        {"a skippable frame, then one past 8 MiB",
         cat({hex("502a4d18 01000000 09"), raw_frame(frame_header(1, 25), "x")}), std::nullopt},
    };
    const Bytes source = text((std::size_t{9} << 20) + 123);
    for (std::uint8_t level = 0; level <= compress::kMaxLevelCode; ++level) {
        Bytes frame;
        EXPECT_TRUE(compress::compress_body({1, 0, 0, level}, source, frame).has_value());
        table.push_back({"the module's frame at level code " + std::to_string(level), frame, source});
    }
    return table;
}

std::vector<Case> block_maximum_cases() {
    const std::size_t over = kBlock + 1;  // 131,073
    const Bytes good = raw_frame(frame_header(1, 10), "g");
    return {
        {"compressed block regenerating 140,003, single segment", long_match_frame(single_segment_header(140003)),
         std::nullopt},
        {"compressed block regenerating 140,003, 8 MiB window declaring it",
         long_match_frame(frame_header(140003, 23)), std::nullopt},
        {"compressed block regenerating 140,003, 8 MiB window, undeclared",
         long_match_frame(frame_header(std::nullopt, 23)), std::nullopt},
        {"raw block of 131,073, single segment of 131,073", raw_block_frame(single_segment_header(over), over),
         std::nullopt},
        {"raw block of 131,073, 8 MiB window declaring it", raw_block_frame(frame_header(over, 23), over), std::nullopt},
        {"raw block of 2,000, 1 KiB window declaring it", raw_block_frame(frame_header(2000, 10), 2000), std::nullopt},
        {"raw block of 2,000, 1 KiB window, undeclared", raw_block_frame(frame_header(std::nullopt, 10), 2000),
         std::nullopt},
        {"RLE literals of 2,000, 1 KiB window declaring them", rle_literals_frame(frame_header(2000, 10), 2000, 'l'),
         std::nullopt},
        {"compressed block stored in 1,025 bytes, 1 KiB window",
         [] {
             Bytes frame = frame_header(1, 10);
             add_block(frame, BlockType::Compressed, 1025, Bytes(1025, 0x01), true);
             return frame;
         }(),
         std::nullopt},
        {"a good frame, then a raw block of 2,000 under a 1 KiB window",
         cat({good, raw_block_frame(frame_header(2000, 10), 2000)}), std::nullopt},
        {"a raw block over the maximum, then a good frame", cat({raw_block_frame(frame_header(2000, 10), 2000), good}),
         std::nullopt},
        // At the maximum, every road decodes.
        {"raw block of 1,024, 1 KiB window declaring it", raw_block_frame(frame_header(1024, 10), 1024),
         Bytes(1024, 'x')},
        {"raw block of 131,072, single segment of 131,072", raw_block_frame(single_segment_header(kBlock), kBlock),
         Bytes(kBlock, 'x')},
        {"RLE literals of 1,024, 1 KiB window declaring them", rle_literals_frame(frame_header(1024, 10), 1024, 'l'),
         Bytes(1024, 'l')},
        {"a good frame, then RLE literals of 131,072 under 8 MiB",
         cat({good, rle_literals_frame(frame_header(std::nullopt, 23), kBlock, 'l')}),
         cat({Bytes{'g'}, Bytes(kBlock, 'l')})},
    };
}

// An STP container holding `frames` compressed (flag byte 80: zstd at level code 0); the
// chunk roads never look inside the payload.
Bytes container(const Bytes& frames) { return cat({hex("0002 00 80"), frames}); }

// The room decompress_into is given: the content's size when the frames decode, else what
// the first frame declares (the size a caller trusting the header would give).
std::size_t room_for(const Case& c) {
    if (c.content) return c.content->size();
    return static_cast<std::size_t>(std::min<std::uint64_t>(compress::testing::declared_size(c.frames).value_or(4096),
                                                            std::uint64_t{16} << 20));
}

void expect_on_every_road(const Case& c) {
    SCOPED_TRACE(c.name);
    const std::string refused = "zstd decompression failed";
    const auto whole = compress::decompress_body(c.frames);
    if (c.content) {
        ASSERT_TRUE(whole.has_value()) << whole.error().debug();
        EXPECT_TRUE(*whole == *c.content);
    } else {
        ASSERT_FALSE(whole.has_value());
        EXPECT_EQ(whole.error().reason(), refused);
    }
    Bytes room(room_for(c));
    const auto into = compress::decompress_into(c.frames, room);
    EXPECT_EQ(into.has_value(), c.content.has_value());
    if (into) {
        EXPECT_TRUE(c.content && room == *c.content);
    } else {
        EXPECT_EQ(into.error().reason(), refused);
    }
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{4096}})
        EXPECT_EQ(compress::testing::streamed(c.frames, piece), c.content) << "pieces of " << piece;

    const Bytes body = container(c.frames);
    PayloadStream in_memory(Payload(TempDataObject::raw(body)), 65536, true);
    const auto chunked = drain(in_memory);
    const auto streamed = feed_and_drain(cut(body, {5, 3000, 0}), 65536, true);
    if (c.content) {
        EXPECT_EQ(chunked.outcome(), "end");
        EXPECT_TRUE(chunked.joined() == *c.content);
        EXPECT_EQ(streamed.outcome(), "end");
        EXPECT_TRUE(streamed.joined() == *c.content);
    } else {
        EXPECT_EQ(chunked.outcome(), "payload wire error: invalid wire data: " + refused);
        EXPECT_EQ(streamed.outcome(), "payload wire error: invalid wire data: zstd stream decompression failed");
    }
}

TEST(FrameRules, EveryRoadAppliesTheWindowRule) {
    for (const Case& c : window_cases()) expect_on_every_road(c);
}

TEST(FrameRules, EveryRoadAppliesTheBlockMaximum) {
    for (const Case& c : block_maximum_cases()) expect_on_every_road(c);
}

// The rule is no tighter than the module's own writer: at its strongest level a body past
// 8 MiB gets exactly the largest window the rule lets through, and no level asks for more.
TEST(FrameRules, TheWritersLargestWindowIsTheLimit) {
    const Bytes source = text((std::size_t{9} << 20) + 123);
    const std::uint64_t expected[] = {std::uint64_t{1} << 19, std::uint64_t{1} << 21, std::uint64_t{1} << 22,
                                      compress::kMaxFrameWindow};
    for (std::uint8_t level = 0; level <= compress::kMaxLevelCode; ++level) {
        Bytes frame;
        ASSERT_TRUE(compress::compress_body({1, 0, 0, level}, source, frame).has_value());
        EXPECT_EQ(window_of(frame), expected[level]) << "level code " << int{level};
    }
}

}  // namespace
}  // namespace qzfastobjects::payload
