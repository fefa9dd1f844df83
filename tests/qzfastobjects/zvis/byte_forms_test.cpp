/*
 * Tests the conversions between a 64-bit zvisid and its byte forms. zvis_to_bytes writes 32 bytes,
 * zero-padded and big-endian with the id in the last eight. zvis_from_bytes reads at most eight
 * bytes starting at index 2, so it does not invert that form. The max_short pair uses eight
 * big-endian bytes and accepts input of any length whose value fits in 64 bits, with out_of_range
 * otherwise.
 */
#include "qzfastobjects/zvis/byte_forms.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qzfastobjects::zvis {
namespace {

using Bytes = std::vector<std::uint8_t>;

template <std::size_t N>
Bytes to_vector(const std::array<std::uint8_t, N>& a) {
    return Bytes(a.begin(), a.end());
}

// 0x0123456789ABCDEF lands in bytes 24 to 31, with its most significant byte first.
TEST(ZvisToBytes, ZeroPaddedBigEndian) {
    Bytes one(32, 0);
    one[31] = 1;
    EXPECT_EQ(to_vector(zvis_to_bytes(1)), one);

    Bytes mixed(32, 0);
    const Bytes tail = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    std::copy(tail.begin(), tail.end(), mixed.begin() + 24);
    EXPECT_EQ(to_vector(zvis_to_bytes(0x0123456789ABCDEFu)), mixed);
}

// Inputs of two bytes or fewer give 0. Fewer than eight bytes after index 2 are read as a short
// big-endian number, and bytes past index 9 are ignored, as the 0x99 tail shows.
TEST(ZvisFromBytes, ReadsBytesTwoToTen) {
    const struct {
        Bytes data;
        std::uint64_t zvisid;
    } cases[] = {
        {{}, 0},
        {{0x07}, 0},
        {{0x07, 0x07}, 0},
        {{0x00, 0x00, 0x05}, 5},
        {{0x00, 0x00, 0x01, 0x02}, 258},
        {{0xFF, 0xFF, 0x01, 0x02}, 258},  // the first two bytes are never read
        {{0x00, 0x00, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0x0101010101010101u},
        {{0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x99, 0x99}, 0xFFFFFFFFFFFFFFFFu},
    };
    for (const auto& c : cases) EXPECT_EQ(zvis_from_bytes(c.data), c.zvisid) << c.data.size() << " bytes";
}

// Peers send the window at bytes 2..10, which is not where the 32-byte form keeps the
// zvisid: that form does not read back.
TEST(ZvisFromBytes, DoesNotReadBackTheThirtyTwoByteForm) {
    // The only nonzero byte of this form is at index 31, outside the bytes that are read.
    const auto form = zvis_to_bytes(1);
    EXPECT_EQ(zvis_from_bytes(form), 0u);
}

// 258 = 0x0102, so only the last two of the eight bytes are nonzero.
TEST(ZvisBytesMaxShort, EightBytesRoundTrip) {
    EXPECT_EQ(to_vector(zvis_to_bytes_max_short(258)), (Bytes{0, 0, 0, 0, 0, 0, 1, 2}));
    EXPECT_EQ(to_vector(zvis_to_bytes_max_short(0)), Bytes(8, 0));
    for (std::uint64_t zvisid : {std::uint64_t{0}, std::uint64_t{258}, std::uint64_t{0xFFFFFFFFFFFFFFFFu}}) {
        const auto form = zvis_to_bytes_max_short(zvisid);
        EXPECT_EQ(zvis_from_bytes_max_short(form).value(), zvisid);
    }
}

// Any number of leading zeros is accepted: 12 zeros before eight 0xFF bytes still fit.
TEST(ZvisBytesMaxShort, ReadsAnyLengthThatFits) {
    Bytes seventeen(17, 0);
    seventeen.back() = 0x2A;
    Bytes max_with_zeros(20, 0);
    std::fill(max_with_zeros.end() - 8, max_with_zeros.end(), 0xFF);
    const struct {
        Bytes data;
        std::uint64_t zvisid;
    } cases[] = {
        {{}, 0},
        {{0x00}, 0},
        {{0x01, 0x02}, 258},
        {seventeen, 42},
        {max_with_zeros, 0xFFFFFFFFFFFFFFFFu},
    };
    for (const auto& c : cases) EXPECT_EQ(zvis_from_bytes_max_short(c.data).value(), c.zvisid);
}

// Leading zeros do not help a value that needs nine significant bytes: 2^64 placed at index 8 of
// 17 bytes is refused like a nine-byte input.
TEST(ZvisBytesMaxShort, RefusesNumbersPastSixtyFourBits) {
    Bytes nine(9, 0);
    nine[0] = 1;
    Bytes late_one(17, 0);
    late_one[8] = 1;  // 2^64 with leading zeros
    for (const Bytes& data : {nine, late_one, Bytes(9, 0xFF)}) {
        auto zvisid = zvis_from_bytes_max_short(data);
        ASSERT_FALSE(zvisid.has_value());
        EXPECT_EQ(zvisid.error(), ZvisError::out_of_range());
        EXPECT_EQ(zvisid.error().message(), "zvisid out of u64 range");
    }
}

}  // namespace
}  // namespace qzfastobjects::zvis
