// Writing response frames: the short and flag forms byte for byte, the direct path for an
// uncompressed STP value against the general path, the header writers and the refusals.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message_test_support.hpp"
#include "qzfastobjects/payload/producer.hpp"
#include "tests/qzfastobjects/serialization/msgpack_test_support.hpp"

namespace qzfastobjects::message {
namespace {

using qzfastobjects::body::PackedValue;

using namespace testing;
using body::Stp;
using body::TempDataObject;
using frame::PayloadMode;
using serialization::Value;
using tools::CommandValue;


// Hex of a text's bytes, for the command text that follows a short or escaped text header.
std::string text_hex(std::string_view text) { return to_hex(common::as_bytes(text)); }

TEST(ResponseFrame, CommandsWithoutCookiesOrBodyByteForByte) {
    struct Case {
        const char* what;
        CommandValue command;
        std::string wire;
    };
    // Ints 0 to 14 fit in one byte as 0x10 + n, and from 15 on take 1F and an escape; text is 0x20
    // + length and bytes 0x30 + length, and a 15-byte text escapes to 2F 00 0F; only the exact
    // text "ok" folds to true, so "OK" and the bytes 6F 6B keep their kinds.
    const Case cases[] = {
        {"the text ok travels as true", CommandValue::from_str("ok"), "02"},
        {"true", CommandValue::from_bool(true), "02"},
        {"false", CommandValue::from_bool(false), "00"},
        {"int 0", CommandValue::from_int(0), "10"},
        {"int 5", CommandValue::from_int(5), "15"},
        {"int 14", CommandValue::from_int(14), "1E"},
        {"int 15", CommandValue::from_int(15), "1F 00 0F"},
        {"int 404", CommandValue::from_int(404), "1F 01 94"},
        {"largest int", CommandValue::from_int((std::uint64_t{1} << 62) - 1), "1F FF FF FF FF FF FF FF FF"},
        {"qz:app:404", CommandValue::from_str("qz:app:404"), "2A " + text_hex("qz:app:404")},
        {"empty text", CommandValue::from_str(""), "20"},
        {"OK is not ok", CommandValue::from_str("OK"), "22 4F 4B"},
        {"text of 15 bytes", CommandValue::from_str("abcdefghijklmno"), "2F 00 0F " + text_hex("abcdefghijklmno")},
        {"bytes ok stay bytes", CommandValue::from_bytes(hex("6F 6B")), "32 6F 6B"},
        {"empty bytes", CommandValue::from_bytes({}), "30"},
    };
    for (const Case& c : cases) {
        const RsQzResponse r = response(c.command);
        EXPECT_EQ(hex_of(r.serialize_to_vec()), c.wire) << c.what;
        EXPECT_EQ(hex_of(r.serialize_payload_frame()), c.wire) << c.what;
        // With no cookies and no body, all three writers must give the same bytes.
        EXPECT_EQ(hex_of(r.serialize_header(PayloadMode::None, 0)), c.wire) << c.what;
        // Folding "ok" into true happens only on the wire; the response still holds the text it
        // was given.
        EXPECT_EQ(r.command, c.command) << "the response keeps its command as given";
    }
}

TEST(ResponseFrame, CookiesAndBodiesTakeTheFlagForm) {
    const common::Bytes cookies = hex("81 A1 6B A1 76");
    struct Case {
        const char* what;
        RsQzResponse response;
        std::string wire;
    };
    // With a body or cookies the first byte becomes a flag byte and the command follows it, as 00
    // C8 for 200, with each cookie section or body length written as two bytes such as 00 05.
    const Case cases[] = {
        {"int 200, a declared body of 5", response(CommandValue::from_int(200), TempDataObject::raw(hex("01 02 03 04 05"))),
         "14 00 C8 00 05 01 02 03 04 05"},
        {"int 7 with cookies", response(CommandValue::from_int(7), TempDataObject(), cookies),
         "18 00 07 00 05 81 A1 6B A1 76"},
        {"ok with cookies and a value body", response(CommandValue::from_str("ok"),
                                                      TempDataObject(Stp{PackedValue(Value(std::int64_t{1})), 0, std::nullopt}), cookies),
         "0E 00 05 81 A1 6B A1 76 00 05 00 02 00 00 01"},
        {"text with an STP whose compression is off but present",
         response(CommandValue::from_str("a"), TempDataObject(Stp{PackedValue(Value(std::int64_t{1})), 0,
                                                                  compress::CompressionInfo{0, 0, 0, 3}})),
         "24 00 01 61 00 05 00 02 00 03 01"},
        {"the same STP without compression: the direct path, flag byte 00",
         response(CommandValue::from_str("a"), TempDataObject(Stp{PackedValue(Value(std::int64_t{1})), 0, std::nullopt})),
         "24 00 01 61 00 05 00 02 00 00 01"},
        {"a trivial STP of [] is no body", response(CommandValue::from_int(3), TempDataObject(Stp{PackedValue(
                                                                                    Value(serialization::Array{})), 0, std::nullopt})),
         "13"},
    };
    for (const Case& c : cases) EXPECT_EQ(hex_of(c.response.serialize_to_vec()), c.wire) << c.what;
}

// Every value, command and cookie combination: the direct path writes what the general
// path writes for the same container bytes held Raw.
TEST(ResponseFrame, DirectValuePathMatchesTheGeneralPath) {
    // A fixed seed makes the 600 random values repeat from run to run.
    serialization::testing::RandomValues random(0xC0FFEE);
    const CommandValue commands[] = {CommandValue::from_str("ok"), CommandValue::from_int(404),
                                     CommandValue::from_bytes(hex("01 02")), CommandValue::from_bool(false)};
    const common::Bytes cookie_forms[] = {{}, hex("81 A1 6B A1 76"), common::Bytes(300, 0x61)};
    for (int i = 0; i < 600; ++i) {
        // The STP version is 70000 when i % 3 == 0 and i % 5 otherwise; since cookie_forms is also
        // picked by i % 3, the version 70000 always goes with empty cookies.
        const Stp stp{PackedValue(random.next()), static_cast<std::uint64_t>(i % 3 == 0 ? 70000 : i % 5), std::nullopt};
        const auto container = stp.encode();
        ASSERT_TRUE(container);
        const RsQzResponse direct = response(commands[i % 4], TempDataObject(stp), cookie_forms[i % 3]);
        // The general path gets the bytes stp.encode() produced, so matching it means the direct
        // path writes the same container bytes as encode.
        const RsQzResponse general = response(commands[i % 4], TempDataObject::raw(*container), cookie_forms[i % 3]);
        const auto direct_frame = direct.serialize_to_vec();
        ASSERT_TRUE(direct_frame);
        ASSERT_EQ(hex_of(direct_frame), hex_of(general.serialize_to_vec())) << i;
        EXPECT_EQ(hex_of(direct.serialize_payload_frame()), hex_of(general.serialize_payload_frame())) << i;

        // Appended after bytes already there, the frame is the same.
        common::Bytes out = hex("EE");
        ASSERT_TRUE(direct.serialize(out));
        // The frame written after the existing EE byte is compared from offset 1, so the direct
        // path must append without touching earlier bytes.
        EXPECT_TRUE(std::equal(direct_frame->begin(), direct_frame->end(), out.begin() + 1)) << i;
    }
}

TEST(ResponseFrame, HeaderWritersAnnounceTheBodyWithoutIt) {
    const RsQzResponse r = response(CommandValue::from_int(200), TempDataObject::raw(hex("AA BB CC")));
    // serialize_payload_frame writes the header with the body's real length 3 (00 03) and leaves
    // out the body bytes.
    EXPECT_EQ(hex_of(r.serialize_payload_frame()), "14 00 C8 00 03");
    // The given length replaces the real one: 1000 is 03 E8.
    EXPECT_EQ(hex_of(r.serialize_header(PayloadMode::Declared, 1000)), "14 00 C8 03 E8");
    // ToEnd sets the flag byte's low bit, 14 becoming 15, and writes no length.
    EXPECT_EQ(hex_of(r.serialize_header(PayloadMode::ToEnd, 0)), "15 00 C8");

    payload::PayloadProducer producer;
    RsQzResponse streaming = response(CommandValue::from_str("ok"));
    streaming.body = producer.payload();
    EXPECT_EQ(hex_of(streaming.serialize_header(PayloadMode::ToEnd, 0)), "07") << "the stream is not looked at";
    // The stream body is never read; the length 16384 takes three bytes here where 1000 took two.
    EXPECT_EQ(hex_of(streaming.serialize_header(PayloadMode::Declared, 16384)), "06 40 40 00");
}

TEST(ResponseFrame, RefusalsLeaveTheOutputAsItWas) {
    payload::PayloadProducer producer;
    Value deep;
    for (int i = 0; i < 600; ++i) deep = Value(serialization::Array{std::move(deep)});
    struct Case {
        const char* what;
        RsQzResponse response;
        std::string error;
        // In every case here it equals the error from serialize.
        std::string payload_frame_error;  // serialize_payload_frame, when it differs
    };
    std::vector<Case> cases;
    RsQzResponse streaming = response(CommandValue::from_int(1));
    streaming.body = producer.payload();
    const std::string stream_error =
        "Invalid(\"stream payload must be sent via serialize_header + streaming, not serialize()\")";
    cases.push_back({"a stream body", streaming, stream_error, stream_error});
    RsQzResponse v4 = response(CommandValue::from_bool(true));
    v4.version = 4;
    cases.push_back({"version 4", v4, "Invalid(\"version must be 0..3\")", "Invalid(\"version must be 0..3\")"});
    cases.push_back({"an integer of 2^62", response(CommandValue::from_int(std::uint64_t{1} << 62)), "TooLarge",
                     "TooLarge"});
    cases.push_back({"a direct value the encoder refuses",
                     response(CommandValue::from_int(1), TempDataObject(Stp{PackedValue(deep), 0, std::nullopt})),
                     "Invalid(\"bad msgpack payload\")", "Invalid(\"bad msgpack payload\")"});
    cases.push_back({"a compressed value the encoder refuses",
                     response(CommandValue::from_int(1), TempDataObject(Stp{PackedValue(deep), 0, compress::CompressionInfo{1, 0, 0, 0}})),
                     "Invalid(\"bad msgpack payload\")", "Invalid(\"bad msgpack payload\")"});
    cases.push_back({"an STP version of 2^62 on the direct path",
                     response(CommandValue::from_int(1), TempDataObject(Stp{PackedValue(Value(true)), std::uint64_t{1} << 62, std::nullopt})),
                     "TooLarge", "TooLarge"});
    for (const Case& c : cases) {
        common::Bytes out = hex("77");
        const auto written = c.response.serialize(out);
        ASSERT_FALSE(written) << c.what;
        EXPECT_EQ(written.error().debug(), c.error) << c.what;
        EXPECT_EQ(to_hex(out), "77") << c.what;
        // serialize_payload_frame must refuse with the expected error too, which hex_of renders as
        // the error text.
        EXPECT_EQ(hex_of(c.response.serialize_payload_frame()), c.payload_frame_error) << c.what;
    }
}

}  // namespace
}  // namespace qzfastobjects::message
