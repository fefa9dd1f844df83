/*
 * Tests the request frame header codec in both directions. A table of headers with their exact
 * bytes drives the writer, the reader, and a check that every shorter prefix reads as Truncated.
 * The first byte holds the version in its top two bits and one two-bit field each for transport,
 * method and route. Each field says whether that name is the base name, a code, or an explicit
 * text whose one-byte length comes before all the texts. A descriptor byte then sets the URL and
 * cookie length widths and the body mode. Decoded names, URL and cookies are views into the frame,
 * so the buffer must outlive the decoded header.
 */
#include "qzfastobjects/frame/request_header.hpp"

#include <gtest/gtest.h>

#include <cctype>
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

// An 8-byte URL text ("qz://x/y") and 20 cookie bytes, as in the documented examples.
const common::ByteSpan kUrl = bytes_of("qz://x/y");
constexpr const char* kUrlHex = "71 7A 3A 2F 2F 78 2F 79";
const common::ByteSpan kCookies = bytes_of("cccccccccccccccccccc");
// Computed once from kCookies when the program starts. Both spans point at string literals, so
// they stay valid in every test.
const std::string kCookiesHex = to_hex(kCookies);

// Lower-cases ASCII letters only; passing each byte through unsigned char keeps bytes above 0x7F
// from reaching tolower as negative values.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// One table row: a label, a header, and its exact wire bytes as spaced upper-case hex, in the same
// form to_hex prints.
struct Written {
    const char* what;
    RequestFrameHeader header;
    std::string wire;
};

// Worked rows. In 2A, all three two-bit fields are 10, meaning base names. Descriptor 00 means no
// cookies, no body and a one-byte URL length, followed by 08 and the URL. In the coded row, code
// byte 12 puts transport code 1 in its high nibble and method code 2 in its low one, and route
// byte 01 follows. Descriptor C0 then marks cookies and a declared body, and 01 2C is 300 as a
// two-byte varint.
const Written kWritten[] = {
    {"base names", {.url = kUrl}, "2A 00 08 " + std::string(kUrlHex)},
    {"coded names, capitals, cookies, declared body",
     {.payload_mode = PayloadMode::Declared, .declared_length = 300, .transport = "qz:quik:dev", .method = "POST",
      .route = "qz:net", .url = kUrl, .cookies = kCookies},
     "15 12 01 C0 08 " + std::string(kUrlHex) + " 14 " + kCookiesHex + " 01 2C"},
    {"explicit method", {.method = "options", .url = kUrl}, "22 07 6F 70 74 69 6F 6E 73 00 08 " + std::string(kUrlHex)},
    {"explicit method from capitals", {.method = "OPTIONS"}, "22 07 6F 70 74 69 6F 6E 73 00 00"},
    {"GET is the base method", {.method = "GET"}, "2A 00 00"},
    {"Get is the base method", {.method = "Get"}, "2A 00 00"},
    {"Qz:Sys is coded", {.method = "Qz:Sys"}, "26 08 00 00"},
    {"transport names are case-sensitive", {.transport = "QZ:QUIK:REAL"},
     "0A 0C 51 5A 3A 51 55 49 4B 3A 52 45 41 4C 00 00"},
    {"route names are case-sensitive", {.route = "API"}, "28 03 41 50 49 00 00"},
    {"empty method is explicit", {.method = ""}, "22 00 00 00"},
    {"all explicit: lengths first, then texts", {.transport = "t", .method = "m", .route = "r"},
     "00 01 01 01 74 6D 72 00 00"},
    {"coded transport, base method: method nibble 0", {.transport = "qz:quik:net"}, "1A 30 00 00"},
    {"base transport, coded method: transport nibble 0", {.method = "del"}, "26 09 00 00"},
    {"code byte and route byte together", {.transport = "qz:raw:dev", .method = "patch", .route = "qz:net"},
     "15 25 01 00 00"},
    {"explicit names beside a code byte", {.transport = "tt", .method = "put", .route = "rr"},
     "04 03 02 02 74 74 72 72 00 00"},
    {"version 3", {.version = 3}, "EA 00 00"},
    {"to-end body", {.payload_mode = PayloadMode::ToEnd}, "2A 81 00"},
    {"declared empty body", {.payload_mode = PayloadMode::Declared}, "2A 80 00 00 00"},
    {"empty cookie section", {.cookies = common::ByteSpan()}, "2A 40 00 00"},
};

TEST(RequestFrameHeader, WritesEveryFormByteForByte) {
    for (const Written& row : kWritten) {
        EXPECT_EQ(encoded(row.header), row.wire) << row.what;
    }
}

TEST(RequestFrameHeader, ReadsBackWhatItWrites) {
    for (const Written& row : kWritten) {
        if (row.header.version != 0) continue;  // written, but only version 0 is read
        common::Bytes wire;
        ASSERT_TRUE(encode_request_header(row.header, wire).has_value()) << row.what;
        wire.push_back(0xEE);  // a body byte after the header is not looked at
        const auto decoded = decode_request_header(wire);
        ASSERT_TRUE(decoded.has_value()) << row.what << ": " << decoded.error().debug();
        RequestFrameHeader expected = row.header;
        // The writer sends method names in lower case and the reader returns what is on the wire,
        // so the expectation is lowered too. expected.method views the local string, which
        // outlives the comparison.
        const std::string method = lower(row.header.method);
        expected.method = method;
        EXPECT_EQ(describe(*decoded), describe(expected)) << row.what;
        // header_length counts only header bytes, never the body byte appended after them.
        EXPECT_EQ(decoded->header_length, wire.size() - 1) << row.what;
    }
}

TEST(RequestFrameHeader, DecodedTextsAreViewsIntoTheFrame) {
    // Trace of these bytes. Flags 00 make all three names explicit, and bytes 1 to 3 hold their
    // lengths. The texts sit at offsets 4, 5 and 6, and descriptor 40 at 7 announces cookies. The
    // URL length is at 8 and the URL at 9, then the cookie length at 10 and the cookie at 11.
    const common::Bytes wire = hex("00 01 01 01 74 6D 72 40 01 75 01 63");
    const auto decoded = decode_request_header(wire);
    ASSERT_TRUE(decoded.has_value());
    const auto* begin = reinterpret_cast<const char*>(wire.data());
    EXPECT_EQ(decoded->transport.data(), begin + 4);
    EXPECT_EQ(decoded->method.data(), begin + 5);
    EXPECT_EQ(decoded->route.data(), begin + 6);
    EXPECT_EQ(decoded->url.data(), wire.data() + 9);
    EXPECT_EQ(decoded->cookies->data(), wire.data() + 11);
}

TEST(RequestFrameHeader, EveryCommonNameTravelsAsItsCode) {
    const struct {
        RequestFrameHeader header;
        const char* wire;
    } cases[] = {
        {{.method = "post"}, "26 02 00 00"},          {{.method = "put"}, "26 03 00 00"},
        {{.method = "delete"}, "26 04 00 00"},        {{.method = "patch"}, "26 05 00 00"},
        {{.method = "qz:sys"}, "26 08 00 00"},        {{.method = "del"}, "26 09 00 00"},
        {{.transport = "qz:quik:dev"}, "1A 10 00 00"}, {{.transport = "qz:raw:dev"}, "1A 20 00 00"},
        {{.transport = "qz:quik:net"}, "1A 30 00 00"}, {{.route = "qz:net"}, "29 01 00 00"},
    };
    // Each common name must be written as its code and read back as the same text. Flags 1A, 26
    // and 29 keep the other two names at their base.
    for (const auto& c : cases) {
        EXPECT_EQ(encoded(c.header), c.wire);
        EXPECT_EQ(describe(decode_request_header(hex(c.wire))), describe(c.header)) << c.wire;
    }
}

TEST(RequestFrameHeader, UrlAndCookieLengthsTakeTheSmallestWidth) {
    const struct {
        std::size_t length;
        const char* url_prefix;     // flags, descriptor, URL length
        const char* cookie_prefix;  // ... descriptor, URL length 0, cookie length
    } cases[] = {
        {255, "2A 00 FF", "2A 40 00 FF"},
        {256, "2A 10 01 00", "2A 44 00 01 00"},
        {65535, "2A 10 FF FF", "2A 44 00 FF FF"},
        {65536, "2A 20 00 01 00 00", "2A 48 00 00 01 00 00"},
    };
    // Up to 255 a length takes one byte. At 256 it takes two (URL width bits give descriptor 10;
    // with cookies present, 44), and at 65536 it takes four (20 and 48). The URL and the cookie
    // field are each tried at every size.
    for (const auto& c : cases) {
        const std::string text(c.length, 'u');
        for (const bool as_cookies : {false, true}) {
            RequestFrameHeader header;
            // text lives until the end of the inner loop body, so the spans in header stay valid
            // through the encode and decode.
            if (as_cookies) header.cookies = bytes_of(text);
            else header.url = bytes_of(text);
            common::Bytes wire;
            ASSERT_TRUE(encode_request_header(header, wire).has_value());
            const std::string prefix = as_cookies ? c.cookie_prefix : c.url_prefix;
            EXPECT_EQ(to_hex(wire).substr(0, prefix.size()), prefix) << c.length;
            const auto decoded = decode_request_header(wire);
            ASSERT_TRUE(decoded.has_value());
            EXPECT_EQ(describe(*decoded), describe(header)) << c.length;
            EXPECT_EQ(decoded->header_length, wire.size());
        }
    }
}

TEST(RequestFrameHeader, ReadsFormsThisWriterNeverMakes) {
    const struct {
        const char* what;
        const char* wire;
        const char* header;
        std::size_t length;
    } cases[] = {
        {"flags 0x30: the base transport, no code byte", "3A 00 00", "qz:quik:real|get|api url=[] cookies=- body=none v0", 3},
        {"bits 3 and 2: get, code byte still consumed", "2E 5F 00 00", "qz:quik:real|get|api url=[] cookies=- body=none v0", 4},
        {"bits 1 and 0: api, no route byte", "2B 00 00", "qz:quik:real|get|api url=[] cookies=- body=none v0", 3},
        {"method code 1 is get", "26 01 00 00", "qz:quik:real|get|api url=[] cookies=- body=none v0", 4},
        {"explicit texts are taken as they are", "22 03 47 45 54 00 00", "qz:quik:real|GET|api url=[] cookies=- body=none v0", 7},
        {"explicit base names", "00 0C 03 03 71 7A 3A 71 75 69 6B 3A 72 65 61 6C 67 65 74 61 70 69 00 00",
         "qz:quik:real|get|api url=[] cookies=- body=none v0", 24},
        {"descriptor 0x01: no body", "2A 01 00", "qz:quik:real|get|api url=[] cookies=- body=none v0", 3},
        {"descriptor 0x02: bit 1 ignored", "2A 02 00", "qz:quik:real|get|api url=[] cookies=- body=none v0", 3},
        {"descriptor 0x83: to the end", "2A 83 00", "qz:quik:real|get|api url=[] cookies=- body=to-end v0", 3},
        {"8-byte URL length", "2A 30 00 00 00 00 00 00 00 02 61 62",
         "qz:quik:real|get|api url=[61 62] cookies=- body=none v0", 12},
        {"4-byte cookie length", "2A 48 00 00 00 00 01 99",
         "qz:quik:real|get|api url=[] cookies=[99] body=none v0", 8},
        {"over-long declared length", "2A 80 00 C0 00 00 00 00 00 00 07",
         "qz:quik:real|get|api url=[] cookies=- body=declared 7 v0", 11},
    };
    // These are bytes the writer never makes but the reader accepts. A two-bit field of 11 means
    // the base name, and method code 1 is get. Explicit texts keep their case. Descriptor bit 1,
    // and bit 0 without bit 7, are ignored. Lengths and varints wider than needed are accepted.
    for (const auto& c : cases) {
        const common::Bytes wire = hex(c.wire);
        const auto decoded = decode_request_header(wire);
        EXPECT_EQ(describe(decoded), c.header) << c.what;
        if (decoded) {
            EXPECT_EQ(decoded->header_length, c.length) << c.what;
        }
    }
}

// Each row breaks one check; where a row holds two faults, the one checked first wins.
TEST(RequestFrameHeader, DecodeErrorsInCheckOrder) {
    const struct {
        const char* what;
        const char* wire;
        const char* error;
    } cases[] = {
        {"empty", "", "Truncated"},
        {"version 1", "40", "Invalid(\"Unsupported version\")"},
        {"version 3, rest missing", "FF", "Invalid(\"Unsupported version\")"},
        {"code byte missing", "10", "Truncated"},
        {"route byte missing", "29", "Truncated"},
        {"length bytes read before the transport code is checked", "10 40", "Truncated"},
        {"transport code 4, descriptor missing", "10 40 00 00", "Invalid(\"transport\")"},
        {"transport code 0", "1A 00 00 00", "Invalid(\"transport\")"},
        {"method code 6", "26 06 00 00", "Invalid(\"method\")"},
        {"method code 0", "26 00", "Invalid(\"method\")"},
        {"route byte 0", "29 00 00 00", "Invalid(\"route\")"},
        {"route byte 2", "29 02", "Invalid(\"route\")"},
        {"cut transport text before a bad method code", "04 06 05 00 61", "Truncated"},
        {"method code after a whole transport text", "04 06 01 00 61", "Invalid(\"method\")"},
        {"transport text not UTF-8", "00 01 00 00 FF 00 00", "Invalid(\"invalid utf-8\")"},
        {"transport not UTF-8 before a bad route byte", "01 02 01 00 FF", "Invalid(\"invalid utf-8\")"},
        {"method text ends inside a character", "00 00 01 00 C3 00 00", "Invalid(\"invalid utf-8\")"},
        {"route text cut", "28 02 61", "Truncated"},
        {"descriptor missing", "2A", "Truncated"},
        {"URL length cut", "2A 10 00", "Truncated"},
        {"URL text cut", "2A 00 05 61 62", "Truncated"},
        {"URL length near 2^64", "2A 30 FF FF FF FF FF FF FF FF", "Truncated"},
        {"cookie length missing", "2A 40 00", "Truncated"},
        {"cookie bytes cut", "2A 40 00 02 63", "Truncated"},
        {"cookie length near 2^64", "2A 4C 00 FF FF FF FF FF FF FF FF", "Truncated"},
        {"declared length missing", "2A 80 00", "Truncated"},
        {"declared length cut", "2A 80 00 40 00", "Truncated"},
    };
    // The expected strings are WireError's debug form. Checks run in this order: the version, then
    // the code and route bytes being present, then the explicit length bytes. Next, transport,
    // method and route are settled in turn, each by its code or by its text and UTF-8 check. The
    // descriptor and its lengths come last. Lengths near 2^64 must still give Truncated.
    for (const auto& c : cases) EXPECT_EQ(describe(decode_request_header(hex(c.wire))), c.error) << c.what;
}

TEST(RequestFrameHeader, EveryUnassignedCodeIsRefused) {
    const auto status = [](const common::Bytes& wire) {
        const auto decoded = decode_request_header(wire);
        return decoded ? std::string("ok") : decoded.error().debug();
    };
    // All 16 nibbles are tried. Transport codes 1 to 3 and method codes 1 to 5, 8 and 9 are
    // accepted. Among all 256 route byte values only 1 is; the other two fields stay base, so only
    // the code under test can fail.
    for (unsigned code = 0; code < 16; ++code) {
        const bool transport_known = code >= 1 && code <= 3;
        const bool method_known = (code >= 1 && code <= 5) || code == 8 || code == 9;
        EXPECT_EQ(status({0x1A, static_cast<std::uint8_t>(code << 4), 0, 0}),
                  transport_known ? "ok" : "Invalid(\"transport\")")
            << code;
        EXPECT_EQ(status({0x26, static_cast<std::uint8_t>(code), 0, 0}), method_known ? "ok" : "Invalid(\"method\")")
            << code;
    }
    for (unsigned code = 0; code < 256; ++code)
        EXPECT_EQ(status({0x29, static_cast<std::uint8_t>(code), 0, 0}), code == 1 ? "ok" : "Invalid(\"route\")") << code;
}

TEST(RequestFrameHeader, EveryStrictPrefixIsTruncated) {
    for (const Written& row : kWritten) {
        if (row.header.version != 0) continue;
        common::Bytes wire;
        ASSERT_TRUE(encode_request_header(row.header, wire).has_value());
        // Every cut from zero bytes to one short of the whole must give Truncated: no prefix of a
        // written header may parse, or trip a validity check first.
        for (std::size_t cut = 0; cut < wire.size(); ++cut) {
            const common::Bytes prefix(wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(cut));
            EXPECT_EQ(describe(decode_request_header(prefix)), "Truncated") << row.what << " cut at " << cut;
        }
    }
}

TEST(RequestFrameHeader, WriteErrorsInCheckOrderAppendNothing) {
    const std::string long_name(256, 'N');
    const std::string name_255(255, 'n');
    const struct {
        const char* what;
        RequestFrameHeader header;
        const char* error;
    } cases[] = {
        {"version 4", {.version = 4}, "Invalid(\"version must be 0..3\")"},
        {"version 255", {.version = 255}, "Invalid(\"version must be 0..3\")"},
        {"version before names", {.transport = long_name, .version = 4}, "Invalid(\"version must be 0..3\")"},
        {"transport of 256 bytes", {.transport = long_name}, "Invalid(\"transport\")"},
        {"method of 256 bytes", {.method = long_name}, "Invalid(\"method\")"},
        {"route of 256 bytes", {.route = long_name}, "Invalid(\"route\")"},
        {"transport before method", {.transport = long_name, .method = long_name}, "Invalid(\"transport\")"},
        {"method before route", {.method = long_name, .route = long_name}, "Invalid(\"method\")"},
        {"declared 2^62", {.payload_mode = PayloadMode::Declared, .declared_length = kFrameVarintLimit}, "TooLarge"},
        {"names before the declared length",
         {.payload_mode = PayloadMode::Declared, .declared_length = kFrameVarintLimit, .route = long_name},
         "Invalid(\"route\")"},
    };
    // A failing write must leave the buffer as the single AA byte. So every check finishes before
    // any byte is appended, in the order version, transport, method, route, declared length.
    for (const auto& c : cases) {
        common::Bytes out = hex("AA");
        const auto written = encode_request_header(c.header, out);
        EXPECT_EQ(written ? "ok" : written.error().debug(), c.error) << c.what;
        EXPECT_EQ(to_hex(out), "AA") << c.what;
    }

    // The limits themselves are accepted.
    for (const RequestFrameHeader& header :
         {RequestFrameHeader{.transport = name_255, .method = name_255, .route = name_255},
          RequestFrameHeader{.payload_mode = PayloadMode::Declared, .declared_length = kFrameVarintLimit - 1},
          RequestFrameHeader{.payload_mode = PayloadMode::ToEnd, .declared_length = ~std::uint64_t{0}}}) {
        common::Bytes out;
        ASSERT_TRUE(encode_request_header(header, out).has_value());
        EXPECT_EQ(describe(decode_request_header(out)), describe(RequestFrameHeader{header}));
    }
}

}  // namespace
}  // namespace qzfastobjects::frame
