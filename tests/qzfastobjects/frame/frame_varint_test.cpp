/*
 * Tests the frame varint, a big-endian number whose first byte's top two bits pick a width of 2,
 * 3, 5 or 8 bytes. Those widths leave 14, 22, 38 or 62 bits for the value; for example, 16383 fits
 * in 3F FF but 16384 needs 40 40 00. The writer appends the shortest form and refuses anything
 * from 2^62 up. The reader accepts any width, even a longer one than needed, and consumes only
 * that width.
 */
#include "qzfastobjects/frame/frame_varint.hpp"

#include <gtest/gtest.h>

#include "tests/qzfastobjects/support/hex.hpp"

namespace qzfastobjects::frame {
namespace {

using qzfastobjects::testing::hex;
using qzfastobjects::testing::to_hex;

struct Edge {
    std::uint64_t value;
    const char* wire;
};

// Both sides of every width boundary; the narrowest form is two bytes.
constexpr Edge kEdges[] = {
    {0, "00 00"},
    {5, "00 05"},
    {16383, "3F FF"},
    {16384, "40 40 00"},
    {(1u << 22) - 1, "7F FF FF"},
    {1u << 22, "80 00 40 00 00"},
    {(std::uint64_t{1} << 38) - 1, "BF FF FF FF FF"},
    {std::uint64_t{1} << 38, "C0 00 00 40 00 00 00 00"},
    {kFrameVarintLimit - 1, "FF FF FF FF FF FF FF FF"},
};

TEST(FrameVarint, WritesTheShortestFormAndReadsItBack) {
    for (const Edge& edge : kEdges) {
        // The leading AA shows the writer appends rather than replacing the buffer, and that it
        // stays untouched when the value is refused.
        common::Bytes out = hex("AA");
        ASSERT_TRUE(write_frame_varint(out, edge.value).has_value()) << edge.value;
        EXPECT_EQ(to_hex(out), "AA " + std::string(edge.wire)) << edge.value;
        // frame_varint_size must match the bytes actually written; for 16384 that is 3.
        EXPECT_EQ(frame_varint_size(edge.value), out.size() - 1) << edge.value;
        const auto read = read_frame_varint(hex(edge.wire));
        ASSERT_TRUE(read.has_value()) << edge.value;
        EXPECT_EQ(*read, (FrameVarint{edge.value, out.size() - 1}));
    }
}

TEST(FrameVarint, RefusesTwoToTheSixtyTwoAndAboveWithoutWriting) {
    for (std::uint64_t value : {kFrameVarintLimit, kFrameVarintLimit + 1, ~std::uint64_t{0}}) {
        common::Bytes out = hex("AA");
        const auto written = write_frame_varint(out, value);
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error(), WireError::too_large());
        EXPECT_EQ(to_hex(out), "AA");
        EXPECT_EQ(frame_varint_size(value), 0u);
    }
}

TEST(FrameVarint, ReadsOverLongFormsAndOnlyItsOwnWidth) {
    // Over-long forms still read as their value with their own width, and trailing bytes after the
    // announced width are left alone.
    EXPECT_EQ(*read_frame_varint(hex("40 00 05")), (FrameVarint{5, 3}));
    EXPECT_EQ(*read_frame_varint(hex("80 00 00 00 05")), (FrameVarint{5, 5}));
    EXPECT_EQ(*read_frame_varint(hex("C0 00 00 00 00 00 00 00")), (FrameVarint{0, 8}));
    EXPECT_EQ(*read_frame_varint(hex("00 05 FF FF")), (FrameVarint{5, 2}));
}

TEST(FrameVarint, EveryShortFieldIsMissing) {
    // Each input is empty or one byte short of the width its first byte announces, for example 80
    // 00 00 00 being four of five bytes.
    for (const char* cut : {"", "00", "3F", "40 00", "80 00 00 00", "C0 00 00 00 00 00 00"}) {
        EXPECT_FALSE(read_frame_varint(hex(cut)).has_value()) << cut;
    }
}

}  // namespace
}  // namespace qzfastobjects::frame
