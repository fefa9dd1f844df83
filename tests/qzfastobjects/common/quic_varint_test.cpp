/*
 * Tests the QUIC variable-length integer codec. Writing picks the shortest of the 1-, 2-, 4- or
 * 8-byte forms, and reading returns the value with the number of bytes used. Values from
 * kQuicVarintLimit up are refused without touching the output. Over-long forms read as their
 * value, and reading stops after the first integer or fails on a cut one.
 */
#include "qzfastobjects/common/quic_varint.hpp"

#include <gtest/gtest.h>

#include "tests/qzfastobjects/support/hex.hpp"

namespace qzfastobjects::common {
namespace {

using qzfastobjects::testing::hex;
using qzfastobjects::testing::to_hex;

// A value with the hex of its shortest form: the first byte's top two bits give the width, so 64
// becomes 40 40, which is 0x4040 with the 01 prefix masked off.
struct Edge {
    std::uint64_t value;
    const char* wire;
};

// Both sides of every length boundary, and the largest value of the widest form.
constexpr Edge kEdges[] = {
    {0, "00"},
    {63, "3F"},
    {64, "40 40"},
    {16383, "7F FF"},
    {16384, "80 00 40 00"},
    {1073741823, "BF FF FF FF"},
    {1073741824, "C0 00 00 00 40 00 00 00"},
    {4611686018427387903ull, "FF FF FF FF FF FF FF FF"},
};

TEST(QuicVarint, WritesShortestFormAndReadsItBack) {
    for (const Edge& edge : kEdges) {
        Bytes out;
        ASSERT_TRUE(write_quic_varint(out, edge.value).has_value()) << edge.value;
        EXPECT_EQ(to_hex(out), edge.wire) << edge.value;
        EXPECT_EQ(quic_varint_size(edge.value), out.size());
        const auto read = read_quic_varint(out);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, (QuicVarint{edge.value, out.size()}));
    }
}

TEST(QuicVarint, TooLargeFromTwoToTheSixtyTwoAppendsNothing) {
    for (std::uint64_t value : {kQuicVarintLimit, kQuicVarintLimit + 1, ~std::uint64_t{0}}) {
        // The marker byte AA shows that a refused write leaves what the buffer already held.
        Bytes out = hex("AA");
        const auto written = write_quic_varint(out, value);
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error(), WireError::too_large());
        EXPECT_EQ(to_hex(out), "AA");
        EXPECT_EQ(quic_varint_size(value), 0u);
    }
}

TEST(QuicVarint, ReadsOverLongFormsAsTheSameValue) {
    EXPECT_EQ(read_quic_varint(hex("40 05")), (QuicVarint{5, 2}));
    EXPECT_EQ(read_quic_varint(hex("80 00 00 05")), (QuicVarint{5, 4}));
    // The C0 prefix followed by all-zero bits is zero spelled in eight bytes.
    EXPECT_EQ(read_quic_varint(hex("C0 00 00 00 00 00 00 00")), (QuicVarint{0, 8}));
    EXPECT_EQ(read_quic_varint(hex("80 00 3F FF")), (QuicVarint{16383, 4}));
}

TEST(QuicVarint, ReadsOnlyTheFirstIntegerAndStopsShortInputs) {
    // Lead byte 25 has top bits 00, a one-byte form, so the trailing FF bytes are never read.
    EXPECT_EQ(read_quic_varint(hex("25 FF FF")), (QuicVarint{0x25, 1}));
    // Each cut input is one byte short of the width its lead byte declares, or empty.
    for (const char* cut : {"", "40", "80 00 00", "C0 00 00 00 00 00 00"})
        EXPECT_FALSE(read_quic_varint(hex(cut)).has_value()) << cut;
}

}  // namespace
}  // namespace qzfastobjects::common
