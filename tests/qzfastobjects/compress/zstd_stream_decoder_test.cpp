#include "qzfastobjects/compress/zstd_stream_decoder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/compress/frame_window.hpp"
#include "zstd_frames.hpp"

namespace qzfastobjects::compress {
namespace {

Bytes body_of(std::size_t size) {
    Bytes body(size);
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<std::uint8_t>((i * 31) ^ (i >> 7));
    return body;
}

TEST(ZstdStreamDecoder, DecodesChunkByChunkAcrossFrames) {
    const Bytes body = body_of(100000);
    Bytes frames;
    ASSERT_TRUE(compress_body({1, 0, 0, 1}, body, frames).has_value());
    ASSERT_TRUE(compress_body({1, 0, 0, 0}, body, frames).has_value());
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, frames.size()}) {
        auto decoder = ZstdStreamDecoder::create();
        ASSERT_TRUE(decoder.has_value());
        EXPECT_FALSE(decoder->frame_complete());
        Bytes out;
        for (std::size_t pos = 0; pos < frames.size(); pos += chunk) {
            const ByteSpan piece = ByteSpan(frames).subspan(pos, std::min(chunk, frames.size() - pos));
            const auto error = decoder->feed(piece, [&](ByteSpan produced) {
                common::append(out, produced);
                return true;
            });
            ASSERT_FALSE(error.has_value()) << chunk;
        }
        EXPECT_TRUE(decoder->frame_complete()) << chunk;
        ASSERT_EQ(out.size(), 2 * body.size());
        EXPECT_TRUE(std::equal(body.begin(), body.end(), out.begin()));
        EXPECT_TRUE(std::equal(body.begin(), body.end(), out.begin() + static_cast<std::ptrdiff_t>(body.size())));
    }
}

TEST(ZstdStreamDecoder, ReportsAFrameLeftOpen) {
    Bytes frame;
    ASSERT_TRUE(compress_body({1, 0, 0, 0}, body_of(5000), frame).has_value());
    auto decoder = ZstdStreamDecoder::create();
    const auto keep = [](ByteSpan) { return true; };
    EXPECT_FALSE(decoder->feed(ByteSpan(frame).first(frame.size() - 1), keep).has_value());
    EXPECT_FALSE(decoder->frame_complete());
    EXPECT_FALSE(decoder->feed(ByteSpan(frame).last(1), keep).has_value());
    EXPECT_TRUE(decoder->frame_complete());
    // An empty feed changes nothing.
    EXPECT_FALSE(decoder->feed({}, keep).has_value());
    EXPECT_TRUE(decoder->frame_complete());
}

TEST(ZstdStreamDecoder, CorruptDataAndARefusingSink) {
    auto decoder = ZstdStreamDecoder::create();
    const Bytes junk = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(decoder->feed(junk, [](ByteSpan) { return true; }), ZstdStreamDecoder::FeedError::Corrupt);

    // The sink sees 32 KiB blocks and can stop the feed, which is how a holder caps memory.
    const Bytes big = testing::repeated_byte_frame(1 << 20, 9, false);
    auto capped = ZstdStreamDecoder::create();
    std::size_t held = 0;
    const auto error = capped->feed(big, [&](ByteSpan produced) {
        EXPECT_LE(produced.size(), 32768u);
        held += produced.size();
        return held <= 100000;
    });
    EXPECT_EQ(error, ZstdStreamDecoder::FeedError::SinkRefused);
    EXPECT_LT(held, 200000u);
}

// Resident memory of this process now.
std::size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// A frame header declaring 8 MiB sets a decoder up to decode in place, in a buffer of that
// size: what it costs is what the frame's blocks write there. 32 decoders each holding such
// a header (and the first byte of a block) would hold 256 MiB if the buffer were written
// when made.
TEST(ZstdStreamDecoder, AFrameCostsWhatItsBlocksWriteNotWhatItDeclares) {
    constexpr std::size_t kBlock = std::size_t{1} << 17;
    Bytes blocks;
    for (std::size_t i = 0; i < kMaxOneShotContent / kBlock; ++i)
        testing::add_rle_block(blocks, 'q', kBlock, i + 1 == kMaxOneShotContent / kBlock);
    Bytes start = testing::frame_header(kMaxOneShotContent);
    start.push_back(blocks.front());
    std::vector<ZstdStreamDecoder> decoders;
    const std::size_t before = resident_bytes();
    for (int i = 0; i < 32; ++i) {
        auto decoder = ZstdStreamDecoder::create();
        ASSERT_TRUE(decoder.has_value());
        EXPECT_FALSE(decoder->feed(start, [](ByteSpan) { return true; }).has_value());
        EXPECT_FALSE(decoder->frame_complete());
        decoders.push_back(std::move(*decoder));
    }
    EXPECT_LT(resident_bytes() - before, std::size_t{64} << 20);
    // Each still decodes what its blocks then bring, in place.
    Bytes out;
    const auto keep = [&](ByteSpan part) {
        common::append(out, part);
        return true;
    };
    EXPECT_FALSE(decoders.front().feed(ByteSpan(blocks).subspan(1), keep).has_value());
    EXPECT_TRUE(decoders.front().frame_complete());
    EXPECT_EQ(out, Bytes(kMaxOneShotContent, 'q'));
}

// One window buffer serves every frame of a stream, whatever their order: a frame decoded
// through a ring (no declared size) and one decoded in place (declaring 8 MiB) share it, so
// a decoder never holds more than the larger of the two, the ring of an 8 MiB window.
TEST(ZstdStreamDecoder, FramesInAnyOrderShareOneWindowBuffer) {
    constexpr std::size_t kBlock = std::size_t{1} << 17;
    const std::size_t ring = ZSTD_decodingBufferSize_min(kMaxFrameWindow, ZSTD_CONTENTSIZE_UNKNOWN);
    const auto frame = [&](bool declared) {
        Bytes out = declared ? testing::frame_header(kMaxOneShotContent, 23) : testing::frame_header(std::nullopt, 23);
        for (std::size_t i = 0; i < kMaxOneShotContent / kBlock; ++i)
            testing::add_rle_block(out, 'w', kBlock, i + 1 == kMaxOneShotContent / kBlock);
        return out;
    };
    const Bytes ring_frame = frame(false), in_place = frame(true);
    const std::vector<std::vector<const Bytes*>> orders = {
        {&ring_frame, &in_place}, {&in_place, &in_place, &in_place, &in_place}, {&in_place, &ring_frame, &in_place}};
    for (const auto& order : orders) {
        auto decoder = ZstdStreamDecoder::create();
        ASSERT_TRUE(decoder.has_value());
        std::size_t decoded = 0;
        for (const Bytes* f : order) {
            EXPECT_FALSE(decoder->feed(*f, [&](ByteSpan part) {
                decoded += part.size();
                return true;
            }));
            EXPECT_LE(decoder->window_buffer_size(), ring);
        }
        EXPECT_TRUE(decoder->frame_complete());
        EXPECT_EQ(decoded, order.size() * kMaxOneShotContent);
        EXPECT_EQ(decoder->window_buffer_size(), order.front() == &ring_frame || order.size() == 3 ? ring
                                                                                                    : kMaxOneShotContent);
    }
}

}  // namespace
}  // namespace qzfastobjects::compress
