// Reading response frames: the short forms a whole buffer may hold, every check in its
// order, header-first reading on every prefix, and a damaged cookie section.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parse_checks.hpp"

namespace qzfastobjects::message {
namespace {

using qzfastobjects::body::PackedValue;

using namespace testing;
using body::Stp;
using body::TempDataObject;
using serialization::Value;
using tools::CommandValue;

const std::string kMapCookies = "81 A1 6B A1 76";  // {"k": "v"}
const std::string kCutFdmap = "C7 0A 1E 01 02";    // promises 10 bytes, carries 2

const ParseRow kRows[] = {
    // Short forms, recognised by the buffer's length before the header rule.
    {"one byte: int 5", "15", "int 5 cookies=- body=empty v0", "Truncated"},
    {"one byte: int 14", "1E", "int 14 cookies=- body=empty v0", "Truncated"},
    {"one byte: int 2 (the header rule agrees)", "12", "int 2 cookies=- body=empty v0",
     "int 2 cookies=- body=empty v0 | none @1"},
    {"text of 3", "23 61 62 63", "str 'abc' cookies=- body=empty v0", "str 'abc' cookies=- body=empty v0 | none @4"},
    {"text of 10", "2A 71 7A 3A 61 70 70 3A 34 30 34", "str 'qz:app:404' cookies=- body=empty v0", "Truncated"},
    {"empty text", "20", "str '' cookies=- body=empty v0", "str '' cookies=- body=empty v0 | none @1"},
    {"bytes of 4", "34 00 FF 10 80", "bytes [00 FF 10 80] cookies=- body=empty v0", "Truncated"},
    {"short text not UTF-8", "22 C3 28", "Invalid(\"invalid utf-8 in command\")",
     "Invalid(\"invalid utf-8\")"},
    // A flag-form frame whose length is its nibble plus one is a short form to both parses
    // (the writers never make such a flag form).
    {"bytes abc with one cookie byte, read short", "38 00 03 61 62 63 00 01 80",
     "bytes [00 03 61 62 63 00 01 80] cookies=- body=empty v0",
     "bytes [00 03 61 62 63 00 01 80] cookies=- body=empty v0 | none @9"},
    {"the same with a text command", "28 00 03 61 62 63 00 01 80", "Invalid(\"invalid utf-8 in command\")"},
    // The header rule.
    {"empty buffer", "", "Truncated"},
    {"true", "02", "bool true cookies=- body=empty v0", "bool true cookies=- body=empty v0 | none @1"},
    {"version 1", "42", "Invalid(\"Unsupported version\")"},
    {"first byte 0x5F", "5F 01 94", "Invalid(\"Unsupported version\")"},
    {"int 404", "1F 01 94", "int 404 cookies=- body=empty v0", "int 404 cookies=- body=empty v0 | none @3"},
    {"int escape cut", "1F 01", "Truncated"},
    {"text escape not UTF-8", "2F 00 0F " + std::string(14 * 3, ' ') + "61 61 61 61 61 61 61 61 61 61 61 61 61 61 FF",
     "Invalid(\"invalid utf-8\")"},
    {"bool bit 0 alone is ignored", "01", "bool false cookies=- body=empty v0",
     "bool false cookies=- body=empty v0 | none @1"},
    // The body range, whole buffers only.
    {"02 00: trailing bytes", "02 00", "Invalid(\"Trailing bytes\")", "bool true cookies=- body=empty v0 | none @1"},
    {"declared 5, four present", "14 00 C8 00 05 01 02 03 04", "Truncated",
     "int 200 cookies=- body=empty v0 | declared 5 @5"},
    {"declared 5, six present", "14 00 C8 00 05 01 02 03 04 05 06", "Invalid(\"Trailing bytes\")",
     "int 200 cookies=- body=empty v0 | declared 5 @5"},
    {"declared 5, five present", "14 00 C8 00 05 01 02 03 04 05", "int 200 cookies=- body=raw [01 02 03 04 05] v0",
     "int 200 cookies=- body=empty v0 | declared 5 @5"},
    {"true to the end, nothing after", "07", "bool true cookies=- body=raw [] v0",
     "bool true cookies=- body=empty v0 | to-end @1"},
    {"declared near 2^62 never wraps", "06 FF FF FF FF FF FF FF FF 01", "Truncated",
     "bool true cookies=- body=empty v0 | declared 4611686018427387903 @9"},
    // The cookie section.
    {"cookies of 0 bytes", "0A 00 00", "Invalid(\"cookies must be a map\")"},
    {"map cookies", "0A 00 05 " + kMapCookies, "bool true cookies=[" + kMapCookies + "] body=empty v0",
     "bool true cookies=[" + kMapCookies + "] body=empty v0 | none @8"},
    {"cookies cut inside", "0A 00 05 " + kCutFdmap, "Truncated", "Invalid(\"truncated cookie section\")"},
    // The order: the body range before the cookies.
    {"trailing bytes before bad cookies", "0A 00 01 01 FF", "Invalid(\"Trailing bytes\")",
     "Invalid(\"cookies must be a map\")"},
    {"a short body before cookies cut inside", "0E 00 05 " + kCutFdmap + " 00 09 AA", "Truncated",
     "Invalid(\"truncated cookie section\")"},
};

TEST(ResponseParse, ShortFormsAndEveryCheckInItsOrder) {
    expect_parse_rows<RsQzResponse>(kRows);
}

TEST(ResponseParse, WhatIsWrittenReadsBack) {
    struct Case {
        CommandValue command;
        std::string command_read;
    };
    const Case cases[] = {
        {CommandValue::from_str("ok"), "bool true"},  // folded on the wire, not mapped back
        {CommandValue::from_bool(false), "bool false"},
        {CommandValue::from_int(0), "int 0"},
        {CommandValue::from_int(9), "int 9"},
        {CommandValue::from_int(123456789), "int 123456789"},
        {CommandValue::from_str("qz:app:404"), "str 'qz:app:404'"},
        {CommandValue::from_str(std::string(300, 'e')), "str '" + std::string(300, 'e') + "'"},
        {CommandValue::from_bytes(hex("00 FF")), "bytes [00 FF]"},
    };
    const TempDataObject bodies[] = {
        TempDataObject(),
        TempDataObject(Stp{PackedValue(Value(serialization::Str{"hi"})), 0, std::nullopt}),
        TempDataObject(Stp{PackedValue(Value(std::int64_t{-5})), 2, compress::CompressionInfo{1, 0, 0, 1}}),
    };
    const common::Bytes cookie_forms[] = {{}, hex(kMapCookies)};
    for (const Case& c : cases) {
        for (const TempDataObject& b : bodies) {
            for (const common::Bytes& cookie_bytes : cookie_forms) {
                RsQzResponse r;
                r.command = c.command;
                r.body = b;
                r.cookies = cookies::Cookies(cookie_bytes);
                const auto frame = r.serialize_to_vec();
                ASSERT_TRUE(frame);
                const auto back = RsQzResponse::deserialize(*frame);
                ASSERT_TRUE(back) << to_hex(*frame) << ": " << back.error().debug();
                EXPECT_EQ(describe(back->command), c.command_read) << to_hex(*frame);
                EXPECT_EQ(to_hex(back->cookies.bytes()), to_hex(cookie_bytes));
                payload::Payload body = back->body;
                const auto unpacked = body.unpacked();
                ASSERT_TRUE(unpacked) << to_hex(*frame);
                if (b.is_empty()) {
                    EXPECT_EQ(*unpacked, nullptr);
                } else {
                    ASSERT_NE(*unpacked, nullptr);
                    // A parsed STP holds the compression its flag byte spells, so compare the bytes.
                    EXPECT_EQ(hex_of((*unpacked)->to_bytes()), hex_of(b.to_bytes())) << to_hex(*frame);
                }
            }
        }
    }
}

// Frames that the header rule reads: every writer's form that is not a bare short command
// of 4 to 14, plus frames only another writer sends (a body to the end).
std::vector<common::Bytes> sample_frames() {
    std::vector<common::Bytes> frames;
    auto written = [&](CommandValue command, TempDataObject body, common::Bytes cookie_bytes) {
        RsQzResponse r;
        r.command = std::move(command);
        r.body = std::move(body);
        r.cookies = cookies::Cookies(std::move(cookie_bytes));
        auto frame = r.serialize_to_vec();
        EXPECT_TRUE(frame);
        if (frame) frames.push_back(std::move(frame).value());
    };
    written(CommandValue::from_str("ok"), TempDataObject(), {});
    written(CommandValue::from_int(3), TempDataObject(), {});
    written(CommandValue::from_int(70000), TempDataObject(), {});
    written(CommandValue::from_int(9), TempDataObject(), hex(kMapCookies));
    written(CommandValue::from_str("abc"), TempDataObject(), {});
    written(CommandValue::from_str(std::string(20000, 'x')), TempDataObject::raw(common::Bytes(300, 7)),
            hex(kMapCookies));
    written(CommandValue::from_bytes(hex("01 02 03 04 05")), TempDataObject(Stp{PackedValue(Value(true)), 0, std::nullopt}), {});
    for (const char* by_hand :
         {"07 00 02 00 00 C0", "3D 00 05 01 02 03 04 05 00 05 81 A1 6B A1 76 AA BB", "14 00 00 00 00"})
        frames.push_back(hex(by_hand));
    return frames;
}

TEST(ResponseParse, HeaderFirstIsIncompleteUntilTheHeaderIsThenAgreesWithTheWholeFrame) {
    expect_header_first_agrees_with_whole<RsQzResponse>(sample_frames());
}

TEST(ResponseParse, ACookieSectionCutInsideIsDamageOnceWhollyPresent) {
    // Header: first byte, the cookie length and section, a declared length of 2; the body.
    const common::Bytes frame = hex("0E 00 05 " + kCutFdmap + " 00 02 AA BB");
    expect_cut_cookie_section_is_damage<RsQzResponse>(frame, 1 + 2 + 5 + 2);
}

// Streamed response headers as a writer that takes the shortest widths makes them, each
// followed by bodies of any length, among them headers that a short form's length could
// hold: header-first reads the command, the header's length and a body to the end, and the
// header alone is a complete header.
TEST(ResponseParse, HeaderFirstReadsAHeaderWithABodyToTheEndByTheHeaderRule) {
    const std::string commands[] = {"", "a", "ab", "abc", "abcdefgh"};
    const std::string cookie_sections[] = {"", "80", "81 A1 6B A0"};
    for (const bool as_bytes : {false, true}) {
        for (const std::string& command : commands) {
            for (const std::string& cookies : cookie_sections) {
                const common::Bytes cookie_bytes = hex(cookies);
                const auto kind = static_cast<std::uint8_t>(as_bytes ? 0x30 : 0x20);
                const auto flags = static_cast<std::uint8_t>(cookies.empty() ? 0x05 : 0x0D);
                common::Bytes header = {static_cast<std::uint8_t>(kind | flags), 0x00,
                                        static_cast<std::uint8_t>(command.size())};
                header.insert(header.end(), command.begin(), command.end());
                if (!cookies.empty()) {
                    header.insert(header.end(), {0x00, static_cast<std::uint8_t>(cookie_bytes.size())});
                    header.insert(header.end(), cookie_bytes.begin(), cookie_bytes.end());
                }
                const std::string want =
                    (as_bytes ? "bytes [" + to_hex(common::as_bytes(command)) + "]" : "str '" + command + "'") +
                    " cookies=" + (cookies.empty() ? "-" : "[" + cookies + "]") + " body=empty v0 | to-end @" +
                    std::to_string(header.size());
                const std::string what = to_hex(header);
                EXPECT_EQ(describe(RsQzResponse::deserialize_header(header)), want) << what;
                for (const std::size_t body : {0, 1, 2, 3, 8, 40}) {
                    common::Bytes frame = header;
                    for (std::size_t i = 0; i < body; ++i) frame.push_back(static_cast<std::uint8_t>(i + 1));
                    EXPECT_EQ(describe(RsQzResponse::deserialize_header(frame)), want) << what << " + " << body;
                }
            }
        }
    }
}

}  // namespace
}  // namespace qzfastobjects::message
