/*
 * Tests the response frame header codec. The first byte's top two bits hold the version, the next
 * two the command kind (bool, int, text or bytes), and the low nibble holds a small value or
 * length, or flags for cookies and a body; 15 escapes to a frame varint. A table of headers and
 * exact bytes drives the writer and the reader. Rows whose bytes the reader takes differently
 * carry the expected reading. Decoded text and bytes are views into the frame, and
 * command_value_from_header builds an owned CommandValue that outlives it.
 */
#include "qzfastobjects/frame/response_header.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "frame_test_support.hpp"
#include "qzfastobjects/frame/frame_varint.hpp"

namespace qzfastobjects::frame {
namespace {

using qzfastobjects::testing::hex;
using qzfastobjects::testing::to_hex;
using testing::bytes_of;
using testing::describe;
using testing::encoded;
using tools::CommandValue;

// Gives a literal the uint64_t type, so a designated command takes the integer kind rather than
// bool.
constexpr std::uint64_t u64(std::uint64_t value) { return value; }

const common::ByteSpan kCookies = bytes_of("\xAA\xBB\xCC");

struct Written {
    const char* what;
    ResponseFrameHeader header;
    std::string wire;
    // What the header decoder makes of the wire when it is not the header written: the
    // one-byte-short forms with a value or length of 4 to 14 read as flag forms.
    const char* read = nullptr;
};

// Worked rows. 1F 01 94 is an int with nibble 15, then 404 as a two-byte varint. The writer puts 0
// to 14 inline, but the reader takes nibbles 4 and up as flags (bit 2 a body, bit 0 to the end,
// bit 3 cookies), so 15 reads as a to-end body missing its value. With cookies or a body, the
// value goes as a varint: 14 00 C8 00 05 is a declared body, 200, then length 5.
const Written kWritten[] = {
    {"true", {.command = true}, "02"},
    {"false", {}, "00"},
    {"int 404", {.command = u64(404)}, "1F 01 94"},
    {"int 0 inline", {.command = u64(0)}, "10"},
    {"int 3 inline", {.command = u64(3)}, "13"},
    {"int 5 inline", {.command = u64(5)}, "15", "Truncated"},
    {"int 14 inline", {.command = u64(14)}, "1E", "Truncated"},
    {"int 15 escaped", {.command = u64(15)}, "1F 00 0F"},
    {"int 2^14 escaped", {.command = u64(16384)}, "1F 40 40 00"},
    {"largest int", {.command = kFrameVarintLimit - 1}, "1F FF FF FF FF FF FF FF FF"},
    {"text of 10 bytes", {.command = std::string_view("qz:app:404")}, "2A 71 7A 3A 61 70 70 3A 34 30 34", "Truncated"},
    {"text of 3 bytes", {.command = std::string_view("abc")}, "23 61 62 63"},
    {"text of 14 bytes", {.command = std::string_view("abcdefghijklmn")}, "2E " + to_hex(bytes_of("abcdefghijklmn")),
     "Truncated"},
    {"text of 15 bytes", {.command = std::string_view("abcdefghijklmno")},
     "2F 00 0F " + to_hex(bytes_of("abcdefghijklmno"))},
    {"empty text", {.command = std::string_view()}, "20"},
    {"empty bytes", {.command = common::ByteSpan()}, "30"},
    {"bytes of 3", {.command = bytes_of("\x01\x02\x03")}, "33 01 02 03"},
    {"int 200, declared body of 5", {.payload_mode = PayloadMode::Declared, .declared_length = 5, .command = u64(200)},
     "14 00 C8 00 05"},
    {"int 7 with cookies takes the flag form", {.command = u64(7), .cookies = kCookies}, "18 00 07 00 03 AA BB CC"},
    {"int 0 with an empty cookie section", {.command = u64(0), .cookies = common::ByteSpan()}, "18 00 00 00 00"},
    {"true, cookies, body to the end", {.payload_mode = PayloadMode::ToEnd, .command = true, .cookies = kCookies},
     "0F 00 03 AA BB CC"},
    {"false, declared empty body", {.payload_mode = PayloadMode::Declared, .command = false}, "04 00 00"},
    {"text, body to the end", {.payload_mode = PayloadMode::ToEnd, .command = std::string_view("abcd")},
     "25 00 04 61 62 63 64"},
    {"bytes, cookies, declared body",
     {.payload_mode = PayloadMode::Declared, .declared_length = 5, .command = bytes_of("\xFF"), .cookies = kCookies},
     "3C 00 01 FF 00 03 AA BB CC 00 05"},
    {"version 3", {.command = true, .version = 3}, "C2", "Invalid(\"Unsupported version\")"},
    {"version 1", {.command = u64(404), .version = 1}, "5F 01 94", "Invalid(\"Unsupported version\")"},
};

TEST(ResponseFrameHeader, WritesEveryFormByteForByte) {
    for (const Written& row : kWritten) EXPECT_EQ(encoded(row.header), row.wire) << row.what;
}

TEST(ResponseFrameHeader, ReadsBackWhatItWritesOrTheDocumentedFlagForm) {
    for (const Written& row : kWritten) {
        common::Bytes wire = hex(row.wire);
        const auto decoded = decode_response_header(wire);
        // A row with a read value expects that result instead of its header. The rest must decode
        // to the same header and span exactly the written bytes.
        EXPECT_EQ(describe(decoded), row.read ? row.read : describe(row.header)) << row.what;
        if (decoded) {
            EXPECT_EQ(decoded->header_length, wire.size()) << row.what;
        }
        wire.push_back(0xEE);  // a body byte after the header is not looked at
        // Only rows that round-trip are retried with the trailing byte, since the others already
        // fail without it.
        if (!row.read) {
            EXPECT_EQ(describe(decode_response_header(wire)), describe(row.header)) << row.what;
        }
    }
}

TEST(ResponseFrameHeader, ReadsFormsThisWriterNeverMakes) {
    const struct {
        const char* what;
        const char* wire;
        const char* header;
        std::size_t length;
    } cases[] = {
        {"bool: bit 0 without bit 2 is ignored", "01", "bool false cookies=- body=none v0", 1},
        {"bool: declared body", "06 00 09", "bool true cookies=- body=declared 9 v0", 3},
        {"nibble 5 is a body to the end, value follows", "15 00 05", "int 5 cookies=- body=to-end v0", 3},
        {"flag form: bit 1 ignored", "1E 00 07 00 01 AA 00 09", "int 7 cookies=[AA] body=declared 9 v0", 8},
        {"over-long escaped value", "1F 40 00 05", "int 5 cookies=- body=none v0", 4},
        {"escaped short bytes", "3F 00 02 01 02", "bytes [01 02] cookies=- body=none v0", 5},
        {"text 'ok' stays text", "22 6F 6B", "str 'ok' cookies=- body=none v0", 3},
    };
    // These are reader-only forms. A bool's bit 0 counts only together with bit 2, and the flag
    // form ignores bit 1. An escaped value may be over-long, and an escaped length may be one that
    // would have fit inline.
    for (const auto& c : cases) {
        const common::Bytes wire = hex(c.wire);
        const auto decoded = decode_response_header(wire);
        EXPECT_EQ(describe(decoded), c.header) << c.what;
        if (decoded) {
            EXPECT_EQ(decoded->header_length, c.length) << c.what;
        }
    }
}

TEST(ResponseFrameHeader, DecodeErrorsInCheckOrder) {
    const struct {
        const char* what;
        const char* wire;
        const char* error;
    } cases[] = {
        {"empty", "", "Truncated"},
        {"version 1", "40", "Invalid(\"Unsupported version\")"},
        {"version 3", "FF 00", "Invalid(\"Unsupported version\")"},
        {"one-byte flag form", "15", "Truncated"},
        {"escape without its value", "1F", "Truncated"},
        {"escaped value cut", "1F 40 00", "Truncated"},
        {"inline text cut", "23 61 62", "Truncated"},
        {"text length near 2^62", "2F FF FF FF FF FF FF FF FF", "Truncated"},
        {"bytes length near 2^62", "3F FF FF FF FF FF FF FF FF", "Truncated"},
        {"text not UTF-8", "22 FF FE", "Invalid(\"invalid utf-8\")"},
        {"text not UTF-8 before cut cookies", "2C 00 02 C3 28 00", "Invalid(\"invalid utf-8\")"},
        {"cookie length missing", "08", "Truncated"},
        {"cookie bytes cut", "08 00 05 AA", "Truncated"},
        {"cookie length near 2^62", "08 FF FF FF FF FF FF FF FF", "Truncated"},
        {"declared length missing", "04", "Truncated"},
        {"declared length cut", "04 80 00 00 00", "Truncated"},
        {"text whole, declared length missing", "24 00 02 61 62", "Truncated"},
    };
    // Checks run in this order: the version, then the command's value or text with its UTF-8
    // check, then the cookie length and bytes, then the declared length. A bad text is therefore
    // reported even when the cookies after it are cut, and lengths near 2^62 must still give
    // Truncated.
    for (const auto& c : cases) EXPECT_EQ(describe(decode_response_header(hex(c.wire))), c.error) << c.what;
}

TEST(ResponseFrameHeader, EveryStrictPrefixIsTruncated) {
    for (const Written& row : kWritten) {
        // Rows whose bytes read as something else are skipped, since their prefixes need not read
        // as Truncated.
        if (row.read) continue;
        const common::Bytes wire = hex(row.wire);
        for (std::size_t cut = 0; cut < wire.size(); ++cut) {
            const common::Bytes prefix(wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(cut));
            EXPECT_EQ(describe(decode_response_header(prefix)), "Truncated") << row.what << " cut at " << cut;
        }
    }
}

TEST(ResponseFrameHeader, WriteErrorsInCheckOrderAppendNothing) {
    const struct {
        const char* what;
        ResponseFrameHeader header;
        const char* error;
    } cases[] = {
        {"version 4", {.command = true, .version = 4}, "Invalid(\"version must be 0..3\")"},
        {"version before the integer", {.command = kFrameVarintLimit, .version = 4}, "Invalid(\"version must be 0..3\")"},
        {"int 2^62", {.command = kFrameVarintLimit}, "TooLarge"},
        {"int 2^64-1 with cookies", {.command = ~std::uint64_t{0}, .cookies = kCookies}, "TooLarge"},
        {"declared 2^62", {.payload_mode = PayloadMode::Declared, .declared_length = kFrameVarintLimit}, "TooLarge"},
    };
    for (const auto& c : cases) {
        common::Bytes out = hex("AA");
        const auto written = encode_response_header(c.header, out);
        // Each failure must leave the AA byte alone. The version is checked before the integer's
        // size, and an integer too large fails in the flag form with cookies too.
        EXPECT_EQ(written ? "ok" : written.error().debug(), c.error) << c.what;
        EXPECT_EQ(to_hex(out), "AA") << c.what;
    }
}

TEST(CommandValueFromHeader, GivesAnOwnedCopyOfEveryKind) {
    const struct {
        const char* wire;
        CommandValue command;
    } cases[] = {
        {"02", CommandValue::from_bool(true)},
        {"00", CommandValue::from_bool(false)},
        {"1F 01 94", CommandValue::from_int(404)},
        {"22 6F 6B", CommandValue::from_str("ok")},
        {"20", CommandValue::from_str("")},
        {"33 01 02 03", CommandValue::from_bytes({1, 2, 3})},
        {"30", CommandValue::from_bytes({})},
    };
    for (const auto& c : cases) {
        common::Bytes wire = hex(c.wire);
        const auto decoded = decode_response_header(wire);
        ASSERT_TRUE(decoded.has_value()) << c.wire;
        const CommandValue command = command_value_from_header(*decoded);
        // Overwriting the frame after the copy shows the CommandValue owns its text and bytes
        // instead of viewing the buffer.
        std::fill(wire.begin(), wire.end(), 0x2A);  // the frame may go away
        EXPECT_EQ(command, c.command) << c.wire;
        // command_kind on the decoded header must agree with kind on the copied value.
        EXPECT_EQ(decoded->command_kind(), c.command.kind()) << c.wire;
    }
}

TEST(CommandValueFromHeader, CommandViewRoundTripsThroughTheWire) {
    for (const CommandValue& command :
         {CommandValue::from_bool(true), CommandValue::from_int(kFrameVarintLimit - 1),
          CommandValue::from_str("qz:app:404"), CommandValue::from_bytes({0, 0xFF})}) {
        // command_view gives a header command viewing the CommandValue, which lives through the
        // loop body. A to-end body forces the flag form, so short values travel as varints and
        // avoid the inline forms the reader takes as flags.
        const ResponseFrameHeader header{.payload_mode = PayloadMode::ToEnd, .command = command_view(command)};
        common::Bytes wire;
        ASSERT_TRUE(encode_response_header(header, wire).has_value());
        const auto decoded = decode_response_header(wire);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(command_value_from_header(*decoded), command);
    }
}

}  // namespace
}  // namespace qzfastobjects::frame
