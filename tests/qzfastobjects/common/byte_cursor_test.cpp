#include "qzfastobjects/common/byte_cursor.hpp"

#include <gtest/gtest.h>

#include "tests/qzfastobjects/support/hex.hpp"

namespace qzfastobjects::common {
namespace {

using qzfastobjects::testing::hex;
using qzfastobjects::testing::to_hex;

TEST(ByteCursor, ReadsFieldsInOrderAsViews) {
    const Bytes bytes = hex("07 00 2A 40 05 02 61 62 03 01 02 03 FF");
    ByteCursor in(bytes);
    EXPECT_EQ(*in.byte(), 0x07);
    EXPECT_EQ(*in.big_endian(2), 42u);
    EXPECT_EQ(*in.quic_varint(), 5u);  // an over-long form reads as its value
    EXPECT_EQ(*in.quic_len_text(), "ab");
    const ByteSpan taken = *in.quic_len_bytes();
    EXPECT_EQ(to_hex(taken), "01 02 03");
    EXPECT_EQ(taken.data(), bytes.data() + 9);  // a view, not a copy
    EXPECT_EQ(in.position(), 12u);
    EXPECT_EQ(to_hex(*in.take(1)), "FF");
    EXPECT_EQ(in.position(), bytes.size());
}

TEST(ByteCursor, EveryShortReadIsTruncated) {
    const auto truncated = [](const char* wire, auto read) {
        const Bytes bytes = hex(wire);
        ByteCursor in(bytes);
        const auto result = read(in);
        ASSERT_FALSE(result.has_value()) << wire;
        EXPECT_EQ(result.error(), WireError::truncated()) << wire;
    };
    truncated("", [](ByteCursor& in) { return in.byte(); });
    truncated("00", [](ByteCursor& in) { return in.big_endian(2); });
    truncated("40", [](ByteCursor& in) { return in.quic_varint(); });
    truncated("03 61 62", [](ByteCursor& in) { return in.quic_len_bytes(); });
    truncated("", [](ByteCursor& in) { return in.quic_len_bytes(); });
    // a text cut short is a shortage even when what is there is not UTF-8
    truncated("03 FF FF", [](ByteCursor& in) { return in.quic_len_text(); });
    // a declared length near 2^62 is compared, never added to the position
    truncated("FF FF FF FF FF FF FF FF 00", [](ByteCursor& in) { return in.quic_len_bytes(); });
    truncated("01", [](ByteCursor& in) { return in.take(~std::uint64_t{0}); });
}

TEST(ByteCursor, AWholeTextMustBeUtf8) {
    const Bytes bytes = hex("02 C3 28");
    ByteCursor in(bytes);
    const auto text = in.quic_len_text();
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error(), WireError::invalid("invalid utf-8"));
}

}  // namespace
}  // namespace qzfastobjects::common
