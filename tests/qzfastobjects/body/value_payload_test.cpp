// A value read from the wire is sent on as the encoder writes it: bytes already in that form
// are kept (the very buffer they came in), others are decoded and encoded once.

#include <gtest/gtest.h>

#include <string>

#include "body_test_support.hpp"
#include "qzfastobjects/body/dmp.hpp"
#include "qzfastobjects/body/stp.hpp"
#include "qzfastobjects/body/temp_data_object.hpp"
#include "tests/qzfastobjects/serialization/msgpack_test_support.hpp"

namespace qzfastobjects::body {
namespace {

using namespace testing;
using common::SharedBytes;

const Bytes kStpHead = hex("00 02 00 00");
const Bytes kDmpHead = hex("00 05 00 01 73 00 00");

Bytes nested_arrays(std::size_t depth, const char* leaf) {
    Bytes bytes(depth, 0x91);
    return concat(bytes, hex(leaf));
}

TEST(ReadValue, SentOnAsTheEncoderWritesIt) {
    const struct Case {
        const char* why;
        Bytes value;
        std::string sent;  // "=": the value as it came
    } cases[] = {
        {"ext 17", hex("D4 11 AB"), "C4 01 AB"},
        {"uint8 of a fixint", hex("CC 05"), "05"},
        {"float 32", hex("CA 3F C0 00 00"), "CB 3F F8 00 00 00 00 00 00"},
        {"str8 of a fixstr", hex("D9 03 61 62 63"), "A3 61 62 63"},
        {"timestamp 64 of a 32", hex("D7 FF 00 00 00 00 00 00 00 01"), "D6 FF 00 00 00 01"},
        {"a wide item deep inside", hex("91 81 A1 6B 92 C0 D0 01"), "91 81 A1 6B 92 C0 01"},
        {"encoder form", hex("92 A3 61 62 63 CC 80"), "="},
        {"512 nested arrays", nested_arrays(512, "C0"), "="},
    };
    for (const Case& c : cases) {
        const Bytes sent = c.sent == "=" ? c.value : hex(c.sent);
        const SharedBytes stp_wire(concat(kStpHead, c.value));
        const auto stp = Stp::decode_shared(stp_wire);
        ASSERT_TRUE(stp.has_value()) << c.why;
        EXPECT_EQ(hex_of(stp->encode()), to_hex(concat(kStpHead, sent))) << c.why;
        // Kept bytes are a slice of the container they came in, not a copy.
        EXPECT_EQ(stp->payload.shared().data() == stp_wire.data() + kStpHead.size(), c.sent == "=") << c.why;

        const auto dmp = Dmp::decode(concat(kDmpHead, c.value));
        ASSERT_TRUE(dmp.has_value()) << c.why;
        EXPECT_EQ(hex_of(dmp->encode()), to_hex(concat(kDmpHead, sent))) << c.why;

        const auto tdo = TempDataObject::deserialize(SharedBytes(concat(kStpHead, c.value)), true);
        ASSERT_TRUE(tdo.has_value()) << c.why;
        EXPECT_EQ(to_hex(tdo->to_bytes()->value()), to_hex(concat(kStpHead, sent))) << c.why;
    }
}

// Nested deeper than the encoder goes, a value still reads back, and fails where written.
TEST(ReadValue, TooDeepToEncodeIsRefusedWhenWritten) {
    for (const char* leaf : {"C0", "DC 00 00"}) {
        const Bytes value = nested_arrays(leaf[0] == 'C' ? 513 : 512, leaf);
        const auto stp = Stp::decode(concat(kStpHead, value));
        ASSERT_TRUE(stp.has_value()) << leaf;
        EXPECT_TRUE(stp->payload.is_refused()) << leaf;
        EXPECT_TRUE(*stp->payload.value() == *serialization::decode_value_exact(value, false)) << leaf;
        EXPECT_EQ(error_of(stp->encode()), invalid("bad msgpack payload")) << leaf;

        const auto dmp = Dmp::decode(concat(kDmpHead, value));
        ASSERT_TRUE(dmp.has_value()) << leaf;
        EXPECT_EQ(error_of(dmp->encode()), invalid("bad msgpack payload")) << leaf;
    }
}

// An empty array or map in a wide form is still an empty value: such a body is sent as none.
TEST(ReadValue, WideEmptyContainersMakeATrivialBody) {
    const struct {
        const char* value;
        const char* sent;
    } cases[] = {{"DC 00 00", "90"}, {"DD 00 00 00 00", "90"}, {"DE 00 00", "80"}, {"DF 00 00 00 00", "80"}};
    for (const auto& c : cases) {
        const auto tdo = TempDataObject::deserialize(SharedBytes(concat(kStpHead, hex(c.value))), true);
        ASSERT_TRUE(tdo.has_value()) << c.value;
        EXPECT_TRUE(tdo->is_trivial()) << c.value;
        EXPECT_EQ(to_hex(tdo->to_bytes()->value()), "00 02 00 00 " + std::string(c.sent)) << c.value;
    }
    const auto compressed = TempDataObject::deserialize(
        SharedBytes(with_frame(hex("00 02 00 82"), CompressionInfo{1, 0, 0, 2}, hex("DC 00 00"))), true);
    ASSERT_TRUE(compressed.has_value());
    EXPECT_FALSE(compressed->is_trivial());
}

TEST(ReadValue, RandomValuesKeptOrEncodedOnce) {
    serialization::testing::RandomValues random(0xB0D1);
    serialization::testing::Respeller respell(0xB0D1);
    for (int n = 0; n < 1000; ++n) {
        const Value value = random.next();
        const Bytes encoded = *serialization::encode_value_to_vec(value);
        const SharedBytes as_encoded = SharedBytes::copy_of(encoded);
        const auto kept = PackedValue::checked(as_encoded);
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->shared().data(), as_encoded.data());

        const auto respelled = PackedValue::checked(SharedBytes(respell.spell(value)));
        ASSERT_TRUE(respelled.has_value());
        EXPECT_EQ(to_hex(*respelled->bytes()), to_hex(encoded));
    }
}

// The binding's two-step copy asks for every received value to be encoded anew: the same
// bytes, never the buffer they came in; the default is restored for the tests after.
TEST(ReadValue, EncodedAnewWhenAskedFor) {
    const SharedBytes received = SharedBytes::copy_of(hex("92 A1 61 C3"));
    keep_received_values(ReceivedValues::EncodedAnew);
    const auto anew = PackedValue::checked(received);
    keep_received_values(ReceivedValues::AsReceived);
    const auto kept = PackedValue::checked(received);
    ASSERT_TRUE(anew.has_value() && kept.has_value());
    EXPECT_NE(anew->shared().data(), received.data());
    EXPECT_EQ(to_hex(*anew->bytes()), "92 A1 61 C3");
    EXPECT_EQ(kept->shared().data(), received.data());
}

}  // namespace
}  // namespace qzfastobjects::body
