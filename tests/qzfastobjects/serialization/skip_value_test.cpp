/*
 * Exercises skip_value, which steps pos over count encoded values inside the given length and
 * reports the first error it meets. A table walks every marker family, including nested
 * containers, ranged length headers and each extension size. Further tests show that the length
 * argument, not the buffer's real size, bounds the walk and that deep nesting has no limit. The
 * last test checks skip_value against the encoder by placing two random encodings back to back and
 * expecting each skip to end exactly at a value boundary.
 */
#include <gtest/gtest.h>

#include "msgpack_test_support.hpp"

namespace qzfastobjects::serialization {
namespace {

using namespace testing;

// One table row: hex input, how many values to skip, the expected outcome, and either the error or
// the final position.
struct SkipCase {
    const char* bytes;
    std::size_t count;
    bool ok;
    MsgpackError error;  // when !ok
    std::size_t pos;     // where it stops, on success
};

// Text validity and extension codes are not checked, so only the headers decide where a value
// ends.
TEST(SkipValue, WalksEveryFormAndReportsWhereItStopped) {
    const SkipCase cases[] = {
        {"", 0, true, {}, 0},
        {"C0", 0, true, {}, 0},
        {"91 91 C0", 1, true, {}, 3},
        {"C0 C2 C3 7F E0 FF", 6, true, {}, 6},
        {"82 01 02 03 04 C0", 1, true, {}, 5},
        {"DC 00 02 C0 C0 C0", 1, true, {}, 5},
        {"DD 00 00 00 01 C0", 1, true, {}, 6},
        {"DE 00 01 C0 C0", 1, true, {}, 5},
        {"DF 00 00 00 01 C0 C0", 1, true, {}, 7},
        {"A2 FF FE C0", 1, true, {}, 3},  // text is not checked
        {"D9 01 61", 1, true, {}, 3},
        {"DA 00 01 61", 1, true, {}, 4},
        {"DB 00 00 00 01 61", 1, true, {}, 6},
        {"C4 02 00 00", 1, true, {}, 4},
        {"C5 00 01 00", 1, true, {}, 4},
        {"C6 00 00 00 01 00", 1, true, {}, 6},
        {"C7 01 F0 00", 1, true, {}, 4},  // extension codes are not checked
        {"C8 00 01 05 00", 1, true, {}, 5},
        {"C9 00 00 00 01 05 00", 1, true, {}, 7},
        {"D4 01 00 D5 01 00 00", 2, true, {}, 7},
        {"D6 FF 00 00 00 00", 1, true, {}, 6},
        {"D7 FF 00 00 00 00 00 00 00 00", 1, true, {}, 10},
        {"D8 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", 1, true, {}, 18},
        {"CC 01 D0 01 CD 00 01 D1 00 01", 4, true, {}, 10},
        {"CA 00 00 00 00 CE 00 00 00 00 D2 00 00 00 00", 3, true, {}, 15},
        {"CB 00 00 00 00 00 00 00 00", 1, true, {}, 9},
        {"CF 00 00 00 00 00 00 00 00 D3 00 00 00 00 00 00 00 00", 2, true, {}, 18},
        {"C1", 1, false, MsgpackError::ReservedMarker, 0},
        {"91 C1", 1, false, MsgpackError::ReservedMarker, 0},
        {"DC FF FF", 1, false, MsgpackError::Truncated, 0},
        {"", 1, false, MsgpackError::Truncated, 0},
        {"92 C0", 1, false, MsgpackError::Truncated, 0},
        {"DC 00", 1, false, MsgpackError::Truncated, 0},
        {"A3 61 62", 1, false, MsgpackError::Truncated, 0},
        {"C7 02 01 00", 1, false, MsgpackError::Truncated, 0},
        {"C7", 1, false, MsgpackError::Truncated, 0},
        {"D8 01 00", 1, false, MsgpackError::Truncated, 0},
        {"CF 00 00", 1, false, MsgpackError::Truncated, 0},
        {"DF FF FF FF FF DF FF FF FF FF", 1, false, MsgpackError::Truncated, 0},
        {"C0", 2, false, MsgpackError::Truncated, 0},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        const Bytes bytes = hex(c.bytes);
        std::size_t pos = 0;
        auto status = skip_value(bytes.data(), bytes.size(), pos, c.count);
        ASSERT_EQ(status.has_value(), c.ok);
        if (c.ok) {
            // The position is compared only on success; on failure just the error kind is checked.
            EXPECT_EQ(pos, c.pos);
        } else {
            EXPECT_EQ(status.error(), c.error);
        }
    }
}

TEST(SkipValue, StopsAtEndEvenWhenTheBufferGoesOn) {
    const Bytes bytes = hex("92 C0 C0");
    std::size_t pos = 0;
    // The length passed is 2 although the buffer holds 3 bytes, so the second nil lies out of
    // bounds.
    auto status = skip_value(bytes.data(), 2, pos, 1);
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error(), MsgpackError::Truncated);
}

TEST(SkipValue, HasNoDepthLimit) {
    // 100000 nested one-item array headers around a single nil.
    Bytes bytes = repeat(0x91, 100'000);
    bytes.push_back(0xC0);
    std::size_t pos = 0;
    ASSERT_TRUE(skip_value(bytes.data(), bytes.size(), pos, 1).has_value());
    EXPECT_EQ(pos, bytes.size());
}

TEST(SkipValue, AgreesWithTheEncoderOnRandomValues) {
    RandomValues random(7);
    for (int n = 0; n < 1000; ++n) {
        Bytes bytes;
        ASSERT_TRUE(encode_value(random.next(), bytes, 0).has_value());
        // The end of the first value is recorded before the second value is appended to the same
        // buffer.
        const std::size_t one = bytes.size();
        ASSERT_TRUE(encode_value(random.next(), bytes, 0).has_value());
        std::size_t pos = 0;
        ASSERT_TRUE(skip_value(bytes.data(), bytes.size(), pos, 1).has_value());
        EXPECT_EQ(pos, one);
        // The second skip continues from where the first stopped and must end at the buffer's end.
        ASSERT_TRUE(skip_value(bytes.data(), bytes.size(), pos, 1).has_value());
        EXPECT_EQ(pos, bytes.size());
    }
}

}  // namespace
}  // namespace qzfastobjects::serialization
