#include "qzfastobjects/compress/decompress_body.hpp"

#include <gtest/gtest.h>
#include <zstd.h>

#include <algorithm>
#include <thread>

#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/compress/thread_contexts.hpp"
#include "zstd_frames.hpp"

namespace qzfastobjects::compress {
namespace {

using testing::declared_size;
using testing::repeated_byte_frame;

const WireError kFailed = WireError::invalid("zstd decompression failed");
const WireError kOverLimit = WireError::invalid("zstd stream output exceeds limit");

Bytes frame_of(ByteSpan source, std::uint8_t level = 0) {
    Bytes out;
    EXPECT_TRUE(compress_body({1, 0, 0, level}, source, out).has_value());
    return out;
}

// The result's bytes, or a test failure and nothing.
Bytes ok(const Result<SharedBytes, WireError>& result) {
    if (result.has_value()) return Bytes(result->begin(), result->end());
    ADD_FAILURE() << "unexpected " << result.error().debug();
    return {};
}

// The result's error, or a test failure and a default error.
WireError err(const Result<SharedBytes, WireError>& result) {
    if (!result.has_value()) return result.error();
    ADD_FAILURE() << "unexpected success of " << result.value().size() << " bytes";
    return WireError::invalid("<success>");
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes joined(std::initializer_list<ByteSpan> parts) {
    Bytes out;
    for (ByteSpan part : parts) common::append(out, part);
    return out;
}

// Runs `body` on a thread of its own, which has no decompression context yet, and returns
// how many that thread made for its cell.
template <class F>
std::size_t creations_on_fresh_thread(F body) {
    std::size_t created = 0;
    std::thread([&] {
        body();
        created = thread_dctx_creations();
    }).join();
    return created;
}

TEST(DecompressBody, DeclaredSizesDecodeOneShotUndeclaredStream) {
    struct Case {
        std::uint64_t size;
        bool declare;
        std::size_t contexts;  // 1: decoded one-shot through the thread's context
    };
    // One repeated byte: past 8 MiB such a frame declares over 1024 times its size, and its
    // output is let appear before room is made for it.
    const Case cases[] = {
        {kMaxOneShotContent, true, 1},
        {kMaxOneShotContent + 1, true, 0},
        {64 << 20, true, 0},
        {1000, false, 0},
        {0, true, 1},
    };
    for (const Case& c : cases) {
        const Bytes frame = repeated_byte_frame(c.size, 0x61, c.declare);
        ASSERT_EQ(declared_size(frame).has_value(), c.declare);
        const std::size_t contexts = creations_on_fresh_thread([&] {
            const auto out = decompress_body(frame);
            ASSERT_TRUE(out.has_value()) << out.error().debug();
            EXPECT_EQ(out->size(), c.size);
            EXPECT_TRUE(std::all_of(out->begin(), out->end(), [](std::uint8_t b) { return b == 0x61; }));
        });
        EXPECT_EQ(contexts, c.contexts) << c.size << (c.declare ? " declared" : " undeclared");
    }
}

TEST(DecompressBody, OneShotReusesTheThreadContext) {
    const Bytes first = frame_of(text("first body"));
    const Bytes second = frame_of(text("second body"));
    const std::size_t contexts = creations_on_fresh_thread([&] {
        EXPECT_EQ(ok(decompress_body(first)), text("first body"));
        EXPECT_EQ(ok(decompress_body(second)), text("second body"));
        // A failure does not cost the context either.
        EXPECT_EQ(err(decompress_body(ByteSpan(first).first(first.size() - 1))), kFailed);
        EXPECT_EQ(ok(decompress_body(first)), text("first body"));
    });
    EXPECT_EQ(contexts, 1u);
}

TEST(DecompressBody, EmptyTruncatedAndCorruptInputFail) {
    Bytes body(200000);
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    const Bytes one_shot = frame_of(body);
    const Bytes streamed = repeated_byte_frame(3000000, 7, false);
    EXPECT_EQ(err(decompress_body({})), kFailed);
    for (const Bytes* frame : {&one_shot, &streamed}) {
        for (std::size_t keep : {std::size_t{1}, std::size_t{4}, std::size_t{6}, frame->size() / 2, frame->size() - 1})
            EXPECT_EQ(err(decompress_body(ByteSpan(*frame).first(keep))), kFailed) << keep << " of " << frame->size();
        Bytes corrupt = *frame;
        corrupt[0] ^= 0xff;
        EXPECT_EQ(err(decompress_body(corrupt)), kFailed);
        EXPECT_EQ(err(decompress_body(joined({*frame, text("junk")}))), kFailed);
    }
    EXPECT_EQ(err(decompress_body(text("not a zstd frame at all"))), kFailed);
}

TEST(DecompressBody, FrameYieldingMoreThanItDeclaresFails) {
    const Bytes body(100, 0x42);
    Bytes frame = frame_of(body);
    // A single-segment header of a small frame: magic, descriptor, one content-size byte.
    ASSERT_EQ(frame[4] & 0xE0, 0x20);
    ASSERT_EQ(frame[5], 100);
    frame[5] = 50;
    ASSERT_EQ(declared_size(frame), 50u);
    EXPECT_EQ(err(decompress_body(frame)), kFailed);
    frame[5] = 150;
    EXPECT_EQ(err(decompress_body(frame)), kFailed);
}

TEST(DecompressBody, ConcatenatedFramesDecodeToTheirConcatenation) {
    const Bytes a = frame_of(text("alpha "));
    const Bytes b = frame_of(text("beta"));
    const Bytes undeclared = repeated_byte_frame(5, 'z', false);
    // Both declared: one-shot into the sum of their sizes.
    EXPECT_EQ(ok(decompress_body(joined({a, b}))), text("alpha beta"));
    // One undeclared: streamed.
    EXPECT_EQ(ok(decompress_body(joined({a, undeclared, b}))), text("alpha zzzzzbeta"));
    // A skippable frame contributes nothing.
    const Bytes skippable = {0x50, 0x2A, 0x4D, 0x18, 3, 0, 0, 0, 1, 2, 3};
    EXPECT_EQ(ok(decompress_body(joined({a, skippable, b}))), text("alpha beta"));
    // Together past what the stream decoder decodes in place: still one-shot, whole (bytes
    // that do not compress, so the claim is no large multiple of the input).
    Bytes noise(kMaxOneShotContent / 2 + 1);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    const Bytes half = frame_of(noise);
    const std::size_t contexts = creations_on_fresh_thread([&] {
        const auto out = decompress_body(joined({half, half}));
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(out->size(), kMaxOneShotContent + 2);
    });
    EXPECT_EQ(contexts, 1u);
}

TEST(DecompressBody, StreamCapIsExactAtAnyLimit) {
    const Bytes at_limit = repeated_byte_frame(4096, 1, false);
    const Bytes over_limit = repeated_byte_frame(4097, 1, false);
    EXPECT_EQ(ok(decompress_body_capped(at_limit, 4096)).size(), 4096u);
    EXPECT_EQ(err(decompress_body_capped(over_limit, 4096)), kOverLimit);
    // The cap counts everything the stream yields, across frames.
    EXPECT_EQ(err(decompress_body_capped(joined({at_limit, at_limit}), 8191)), kOverLimit);
    EXPECT_EQ(ok(decompress_body_capped(joined({at_limit, at_limit}), 8192)).size(), 8192u);
    // A one-shot body is bounded by its own declaration, not by the stream cap.
    EXPECT_EQ(ok(decompress_body_capped(frame_of(Bytes(5000, 3)), 4096)).size(), 5000u);
}

TEST(DecompressBody, StreamedOutputIsCappedAtOneGiB) {
    const Bytes exact = repeated_byte_frame(kMaxStreamOutput, 0, false);
    auto out = decompress_body(exact);
    ASSERT_TRUE(out.has_value()) << out.error().debug();
    EXPECT_EQ(out->size(), kMaxStreamOutput);
    out = Bytes{};
    EXPECT_EQ(err(decompress_body(repeated_byte_frame(kMaxStreamOutput + 1, 0, true))), kOverLimit);
}

}  // namespace
}  // namespace qzfastobjects::compress
