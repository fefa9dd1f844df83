// Frames whose header declares more (or less) content than their blocks produce. A
// declared size is trusted only as far as the blocks can produce it, so such a frame
// fails on both roads without either making room for what it declares.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/compress/decompress_body.hpp"
#include "streamed.hpp"
#include "zstd_frames.hpp"

namespace {

// The largest single request to operator new on this thread since the last reset: the
// one-shot buffer and the stream's growing buffer are both made through it.
thread_local std::size_t largest_request = 0;

}  // namespace

void* operator new(std::size_t size) {
    largest_request = std::max(largest_request, size);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Out of line, so that the compiler pairs each deletion with operator new, not with malloc.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace qzfastobjects::compress {
namespace {

using testing::add_block;
using testing::add_raw_block;
using testing::add_rle_block;
using testing::BlockType;
using testing::frame_header;
using testing::streamed;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr std::size_t kBlockMax = std::size_t{1} << 17;
const WireError kFailed = WireError::invalid("zstd decompression failed");

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes repeated(std::initializer_list<Bytes> parts, std::size_t times = 1) {
    Bytes out;
    for (std::size_t i = 0; i < times; ++i)
        for (const Bytes& part : parts) common::append(out, part);
    return out;
}

Bytes raw_frame(std::optional<std::uint64_t> declared, std::string_view content) {
    Bytes frame = frame_header(declared);
    add_raw_block(frame, content, true);
    return frame;
}

// `count` compressed blocks of `size` junk bytes, none of which decodes. From 5 bytes on
// each may yield a whole block (RLE literals or one long match fit), so together they bound
// the frame at `count` blocks of 128 KiB; smaller ones at `count` times 8 KiB.
Bytes junk_compressed_frame(std::uint64_t declared, std::size_t count, std::size_t size = 2) {
    Bytes frame = frame_header(declared);
    const Bytes junk(size, 0xFF);
    for (std::size_t i = 0; i < count; ++i) add_block(frame, BlockType::Compressed, junk.size(), junk, i + 1 == count);
    return frame;
}

Bytes from_hex(std::string_view hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// 32 KiB of 1-byte compressed blocks under a header declaring 1 GiB in a 4-byte size field,
// written out from the format's rules: 8191 blocks "0c 00 00" + a byte, then the last "0d".
Bytes one_byte_blocks_declaring_a_gib() {
    Bytes frame = from_hex("28b52ffd803800000040");
    for (int i = 0; i < 8191; ++i) common::append(frame, from_hex("0c000000"));
    common::append(frame, from_hex("0d000000"));
    return frame;
}

Bytes made_frame(const Bytes& source) {
    Bytes frame;
    EXPECT_TRUE(compress_body({1, 0, 0, 1}, source, frame).has_value());
    return frame;
}

struct Case {
    const char* name;
    Bytes input;
    std::optional<Bytes> expected;  // none: both roads refuse it as "zstd decompression failed"
};

std::vector<Case> cases() {
    Bytes raw_and_rle = frame_header(8);
    add_raw_block(raw_and_rle, "ab", false);
    add_rle_block(raw_and_rle, 'c', 6, true);
    Bytes rle_short = frame_header(1000);
    add_rle_block(rle_short, 'x', 500, true);
    Bytes rle_giant = frame_header(kGiB);
    add_rle_block(rle_giant, 'x', kBlockMax, true);
    Bytes varied(300000);
    // A small alphabet in no order: compressed blocks, with no runs to make RLE blocks of.
    for (std::size_t i = 0; i < varied.size(); ++i) varied[i] = "abcdefghij"[((i * 2654435761u) >> 21) % 10];
    const Bytes undeclared = testing::repeated_byte_frame(5, 'u', false);
    Bytes cut_short = frame_header(kMaxOneShotContent);  // its raw block says 100 bytes and holds 3
    add_block(cut_short, BlockType::Raw, 100, text("abc"), true);
    return {
        {"declares 1 GiB, one raw block of 3 bytes", raw_frame(kGiB, "abc"), std::nullopt},
        {"declares 2^64 - 2, one raw block", raw_frame(~std::uint64_t{0} - 1, "abc"), std::nullopt},
        {"64 frames declaring 16 MiB, a byte each", repeated({raw_frame(16 << 20, "z")}, 64), std::nullopt},
        {"declares 1 GiB, one RLE block of 128 KiB", rle_giant, std::nullopt},
        {"declares 1000, an RLE block of 500", rle_short, std::nullopt},
        {"declares 2, a raw block of 4", raw_frame(2, "abcd"), std::nullopt},
        {"declares 1 GiB, junk compressed blocks", junk_compressed_frame(kGiB, 3), std::nullopt},
        {"declares 1 GiB, 8192 compressed blocks of 1 byte", one_byte_blocks_declaring_a_gib(), std::nullopt},
        {"declares 1 GiB, 8192 compressed blocks of 4 bytes", junk_compressed_frame(kGiB, 8192, 4), std::nullopt},
        {"declares 64 MiB + 1, 8192 compressed blocks of 4 bytes",
         junk_compressed_frame((std::uint64_t{8192} << 13) + 1, 8192, 4), std::nullopt},
        {"declares 8 MiB, its one block cut short", cut_short, std::nullopt},
        {"honest raw", raw_frame(5, "hello"), text("hello")},
        {"honest raw and RLE", raw_and_rle, text("abcccccc")},
        {"honest empty", raw_frame(0, ""), Bytes{}},
        {"RLE blocks that make exactly what is declared", testing::repeated_byte_frame(1 << 20, 'r', true),
         Bytes(1 << 20, 'r')},
        {"honest compressed blocks", made_frame(varied), varied},
        {"honest frames", repeated({raw_frame(3, "abc"), made_frame(text("def"))}), text("abcdef")},
        {"an honest frame, then a lying one", repeated({raw_frame(3, "abc"), raw_frame(16 << 20, "d")}), std::nullopt},
        {"a lying frame, then an honest one", repeated({raw_frame(16 << 20, "d"), raw_frame(3, "abc")}), std::nullopt},
        {"an undeclared frame, then a lying one", repeated({undeclared, raw_frame(16 << 20, "d")}), std::nullopt},
        {"an undeclared frame, then an honest one", repeated({undeclared, raw_frame(3, "abc")}), text("uuuuuabc")},
    };
}

TEST(LyingFrames, BothRoadsRefuseWithoutMakingRoomForTheClaim) {
    for (const Case& c : cases()) {
        largest_request = 0;
        const auto whole = decompress_body(c.input);
        const std::size_t largest = largest_request;
        if (c.expected) {
            ASSERT_TRUE(whole.has_value()) << c.name << ": " << whole.error().debug();
            EXPECT_EQ(*whole, *c.expected) << c.name;
        } else {
            ASSERT_FALSE(whole.has_value()) << c.name;
            EXPECT_EQ(whole.error(), kFailed) << c.name;
        }
        // Room for what really comes out (and its buffer's reference count), or the stream's
        // first modest buffer; never the claim.
        EXPECT_LE(largest, std::max<std::size_t>(c.expected ? c.expected->size() + 256 : 0, std::size_t{1} << 20))
            << c.name;
        for (std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{4096}, std::size_t{0}})
            EXPECT_EQ(streamed(c.input, piece), c.expected) << c.name << ", pieces of " << piece;
    }
}

// The bound is exact: a frame whose compressed blocks could produce what it declares gets
// its one-shot buffer (and then fails on the junk, having written nothing to it); one block
// fewer and it fails before. A compressed block bounds what it can produce by its size. A
// frame that declares over 1024 times its own size past 8 MiB gets no buffer of that size at
// all, even where its blocks could produce it: its output would have to appear first.
TEST(LyingFrames, OneShotBufferStaysWithinWhatTheBlocksCanProduce) {
    constexpr std::size_t kBlocks = 80;
    struct BoundCase {
        std::size_t block_size;
        std::uint64_t per_block;  // the most a compressed block of that size can produce
        bool whole_buffer;        // whether the claim is within 1024 times the frame's size
    };
    for (const BoundCase c : {BoundCase{1, 8192, true}, BoundCase{2, 8192, true}, BoundCase{4, 8192, true},
                              BoundCase{5, kBlockMax, false}, BoundCase{300, kBlockMax, true}}) {
        const std::uint64_t declared = kBlocks * c.per_block;
        for (const std::size_t blocks : {kBlocks, kBlocks - 1}) {
            const Bytes frame = junk_compressed_frame(declared, blocks, c.block_size);
            largest_request = 0;
            const auto out = decompress_body(frame);
            ASSERT_FALSE(out.has_value());
            EXPECT_EQ(out.error(), kFailed);
            if (blocks == kBlocks && c.whole_buffer) {
                EXPECT_GE(largest_request, declared) << c.block_size;
                EXPECT_LT(largest_request, declared + 4096) << c.block_size;
            } else {
                EXPECT_LT(largest_request, std::size_t{1} << 20) << c.block_size;
            }
        }
    }
}

// What a caller that owns the output memory, or decides by the work ahead, is told.
TEST(LyingFrames, SizeQueriesFollowTheBlocks) {
    const Bytes honest = made_frame(Bytes(200000, 'h'));
    const Bytes undeclared = testing::repeated_byte_frame(3 << 20, 'u', false);
    const Bytes lying = raw_frame(kGiB, "abc");
    const Bytes skippable = {0x50, 0x2A, 0x4D, 0x18, 2, 0, 0, 0, 7, 7};
    Bytes huge = frame_header(std::nullopt);  // 512 Ki RLE blocks of 128 KiB: 64 GiB from 2 MiB
    for (std::size_t i = 0; i < (std::size_t{1} << 19); ++i) add_rle_block(huge, 0, kBlockMax, false);
    struct SizeCase {
        const char* name;
        Bytes input;
        std::optional<std::size_t> one_shot;  // none: streamed
        bool refused;                         // sure to fail, so refused before decoding
        std::uint64_t expected_low, expected_high;  // bounds on expected_output
    };
    const SizeCase sizes[] = {
        {"honest", honest, 200000, false, 200000, 200000},
        {"honest and skippable", repeated({honest, skippable, honest}), 400000, false, 400000, 400000},
        {"undeclared", undeclared, std::nullopt, false, 3 << 20, (3 << 20) + kBlockMax},
        {"lying", lying, std::nullopt, true, 3, 3},
        {"garbage", text("not a frame"), std::nullopt, true, 0, 0},
        {"cut short", Bytes(honest.begin(), honest.end() - 1), std::nullopt, true, 200000, 200000},
        {"64 GiB of RLE blocks, undeclared", huge, std::nullopt, false, kMaxStreamOutput + 1, kMaxStreamOutput + 1},
    };
    for (const SizeCase& c : sizes) {
        const auto size = one_shot_size(c.input);
        ASSERT_EQ(size.has_value(), !c.refused) << c.name;
        if (size) {
            EXPECT_EQ(*size, c.one_shot) << c.name;
        }
        const std::uint64_t expected = expected_output(c.input);
        EXPECT_GE(expected, c.expected_low) << c.name;
        EXPECT_LE(expected, c.expected_high) << c.name;
    }
}

TEST(LyingFrames, DecompressIntoFillsTheCallersBufferExactly) {
    const Bytes source = text("into the caller's own buffer");
    const Bytes frame = repeated({made_frame(source), made_frame(source)});
    const auto size = one_shot_size(frame);
    ASSERT_TRUE(size.has_value() && size->has_value());
    Bytes out(**size);
    ASSERT_TRUE(decompress_into(frame, out).has_value());
    EXPECT_EQ(out, repeated({source, source}));
    // A buffer of any other size is a failure, not a partial result.
    for (const std::size_t other : {**size - 1, **size + 1}) {
        Bytes wrong(other);
        const auto done = decompress_into(frame, wrong);
        ASSERT_FALSE(done.has_value()) << other;
        EXPECT_EQ(done.error(), kFailed);
    }
}

}  // namespace
}  // namespace qzfastobjects::compress
