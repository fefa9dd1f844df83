// Encoding then decoding gives the value back, through both decoders, for random values
// of every variant and width.

#include <gtest/gtest.h>

#include "msgpack_test_support.hpp"

namespace qzfastobjects::serialization {
namespace {

using namespace testing;

TEST(RoundTrip, RandomValuesComeBackEqual) {
    RandomValues random(0x5EED);
    for (int n = 0; n < 3000; ++n) {
        const Value value = random.next();
        auto bytes = encode_value_to_vec(value);
        ASSERT_TRUE(bytes.has_value());

        auto owned = decode_value_exact(*bytes, false);
        ASSERT_TRUE(owned.has_value()) << message(owned.error());
        EXPECT_EQ(*owned, value);

        std::size_t pos = 0;
        auto view = decode_value_view(bytes->data(), bytes->size(), pos);
        ASSERT_TRUE(view.has_value()) << message(view.error());
        EXPECT_EQ(pos, bytes->size());
        EXPECT_EQ(to_value(*view), value);
    }
}

TEST(RoundTrip, OpaqueExtensionCodesComeBackAsBytesUnlessKept) {
    Bytes bytes;
    ASSERT_TRUE(encode_value(ext(17, hex("01 02 03")), bytes, 0).has_value());
    std::size_t pos = 0;
    EXPECT_EQ(*decode_value(bytes.data(), bytes.size(), pos, {.ext_as_bin = true}), bin(hex("01 02 03")));
    pos = 0;
    EXPECT_EQ(*decode_value(bytes.data(), bytes.size(), pos, {.ext_as_bin = false}), ext(17, hex("01 02 03")));
}

TEST(RoundTrip, DeepestEncodableValueDecodes) {
    const Value value = nested_arrays(512, Value(Map{{str("k"), Value(Boxed(i64(-1)))}}));
    Bytes bytes;
    // 512 arrays plus the map and the box: 514 levels is past the encoder's limit ...
    ASSERT_FALSE(encode_value(value, bytes, 0).has_value());
    // ... while 510 arrays around them encode and decode back.
    const Value fits = nested_arrays(510, Value(Map{{str("k"), Value(Boxed(i64(-1)))}}));
    bytes.clear();
    ASSERT_TRUE(encode_value(fits, bytes, 0).has_value());
    EXPECT_EQ(*decode_value_exact(bytes, false), fits);
}

}  // namespace
}  // namespace qzfastobjects::serialization
