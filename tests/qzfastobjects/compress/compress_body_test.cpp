/*
 * Tests for compress_body. When the first info field is 0 the source is appended unchanged after
 * the bytes already in the output. Settings it refuses give a named error and leave the output
 * buffer as it was. Each level code 0 to 3 appends one zstd frame that records the source size,
 * decodes back through decompress_body, and matches ZSTD_compress at the mapped level. sample_body
 * supplies the shared compressible input.
 */
#include "qzfastobjects/compress/compress_body.hpp"

#include <gtest/gtest.h>
#include <zstd.h>

#include <string>

#include "qzfastobjects/compress/decompress_body.hpp"
#include "zstd_frames.hpp"

namespace qzfastobjects::compress {
namespace {

Bytes sample_body() {
    std::string text;
    // i * 7919 % 1000 cycles through the values 0 to 999, so the 4000 phrases repeat and the body
    // compresses well. For example, i = 1 gives "item 919 of the body; ".
    for (int i = 0; i < 4000; ++i) text += "item " + std::to_string(i * 7919 % 1000) + " of the body; ";
    return Bytes(text.begin(), text.end());
}

TEST(CompressBody, OffCopiesTheSourceWithoutLookingFurther) {
    const Bytes source = {1, 2, 3};
    Bytes out = {9};
    // Fields 1 to 3 would be refused if compression were on, so success shows they are not checked
    // when the first field is 0.
    ASSERT_TRUE(compress_body({0, 1, 5, 9}, source, out).has_value());
    EXPECT_EQ(out, (Bytes{9, 1, 2, 3}));
}

TEST(CompressBody, RefusesWhatItCannotDoAndLeavesTheBufferAlone) {
    struct Case {
        CompressionInfo info;
        const char* reason;
    };
    // The first case fails on the pretrained map before its algorithm or level is checked. The
    // algorithm is checked before the level.
    const Case cases[] = {
        {{1, 1, 1, 9}, "pretrained map compression not implemented"},
        {{1, 0, 1, 9}, "unknown compression algorithm code"},
        {{1, 0, 0, 4}, "unknown compression level code"},
        {{7, 0, 0, 255}, "unknown compression level code"},
    };
    const Bytes source = sample_body();
    for (const Case& c : cases) {
        Bytes out = {0xAB, 0xCD};
        const auto result = compress_body(c.info, source, out);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), WireError::invalid(c.reason));
        EXPECT_EQ(out, (Bytes{0xAB, 0xCD}));
    }
}

TEST(CompressBody, EveryLevelCodeRoundTripsAndRecordsTheContentSize) {
    const Bytes source = sample_body();
    for (std::uint8_t level = 0; level <= 3; ++level) {
        Bytes out = {0x55};
        ASSERT_TRUE(compress_body({1, 0, 0, level}, source, out).has_value());
        ASSERT_GT(out.size(), 1u);
        EXPECT_EQ(out[0], 0x55);
        const ByteSpan frame = ByteSpan(out).subspan(1);
        EXPECT_EQ(testing::declared_size(frame), source.size());
        // If the frame's compressed size equals the span's size, the span holds exactly one frame
        // with no trailing bytes.
        EXPECT_EQ(ZSTD_findFrameCompressedSize(frame.data(), frame.size()), frame.size());
        const auto back = decompress_body(frame);
        ASSERT_TRUE(back.has_value()) << back.error().debug();
        EXPECT_EQ(*back, source);
    }
}

TEST(CompressBody, LevelCodesMapToTheirZstdLevels) {
    EXPECT_EQ(zstd_level(0), 1);
    EXPECT_EQ(zstd_level(1), 6);
    EXPECT_EQ(zstd_level(2), 9);
    EXPECT_EQ(zstd_level(3), 19);
    // The same bytes as the library makes at that level with default parameters.
    const Bytes source = sample_body();
    for (std::uint8_t code = 0; code <= 3; ++code) {
        Bytes out;
        ASSERT_TRUE(compress_body({1, 0, 0, code}, source, out).has_value());
        Bytes direct(ZSTD_compressBound(source.size()));
        // out started empty, so equality means the appended bytes are exactly the one-shot frame.
        direct.resize(ZSTD_compress(direct.data(), direct.size(), source.data(), source.size(), zstd_level(code)));
        EXPECT_EQ(out, direct) << int(code);
    }
}

TEST(CompressBody, EmptySourceMakesADecodableFrame) {
    Bytes out;
    ASSERT_TRUE(compress_body({1, 0, 0, 0}, {}, out).has_value());
    // Even with no content, a header and an empty block are still written.
    EXPECT_FALSE(out.empty());
    const auto back = decompress_body(out);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->empty());
}

}  // namespace
}  // namespace qzfastobjects::compress
