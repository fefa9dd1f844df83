// Reading request frames: whole buffers in the checks' order, header-first reading on
// every prefix, and a damaged cookie section that a header-first reader must not wait on.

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

const std::string kUrl = "71 7A 3A 2F 2F 68 2F 70";             // "qz://h/p"
const std::string kNoHost = "71 7A 3A 2F 2F 2F 78";             // "qz:///x": the URL parser refuses it
const std::string kMapCookies = "81 A1 6B A1 76";               // {"k": "v"}
// An fdmap extension whose header promises 10 bytes and carries 2: complete as a cookie
// section, cut short inside.
const std::string kCutFdmap = "C7 0A 1E 01 02";

const std::string kBase = "qz:quik:real|get|api url=qz://h/p";

const ParseRow kRows[] = {
    // The header.
    {"empty buffer", "", "Truncated"},
    {"version 1", "6A 00 08 " + kUrl, "Invalid(\"Unsupported version\")"},
    {"cut inside the URL", "2A 00 08 71 7A", "Truncated"},
    {"transport code 4", "1A 40 00 08 " + kUrl, "Invalid(\"transport\")"},
    {"explicit method not UTF-8", "22 01 FF 00 08 " + kUrl, "Invalid(\"invalid utf-8\")"},
    // The body range, whole buffers only.
    {"none, one byte more", "2A 00 08 " + kUrl + " 00", "Invalid(\"Trailing bytes\")",
     kBase + " cookies=- body=empty v0 | none @11"},
    {"declared 3, two present", "2A 80 08 " + kUrl + " 00 03 AA BB", "Truncated",
     kBase + " cookies=- body=empty v0 | declared 3 @13"},
    {"declared 1, two present", "2A 80 08 " + kUrl + " 00 01 AA BB", "Invalid(\"Trailing bytes\")",
     kBase + " cookies=- body=empty v0 | declared 1 @13"},
    {"declared near 2^62 never wraps", "2A 80 08 " + kUrl + " FF FF FF FF FF FF FF FF AA", "Truncated",
     kBase + " cookies=- body=empty v0 | declared 4611686018427387903 @19"},
    {"to end, nothing after", "2A 81 08 " + kUrl, kBase + " cookies=- body=raw [] v0",
     kBase + " cookies=- body=empty v0 | to-end @11"},
    {"to end, two bytes", "2A 81 08 " + kUrl + " AA BB", kBase + " cookies=- body=raw [AA BB] v0",
     kBase + " cookies=- body=empty v0 | to-end @11"},
    {"D 0x01 reads as no body", "2A 01 08 " + kUrl, kBase + " cookies=- body=empty v0",
     kBase + " cookies=- body=empty v0 | none @11"},
    // The URL text, then its parse.
    {"URL FF FE", "2A 00 02 FF FE", "Invalid(\"invalid utf-8 in url\")"},
    {"URL refused by the parser", "2A 00 07 " + kNoHost, "Invalid(\"invalid url\")"},
    // The cookie section.
    {"cookie section of 0 bytes", "2A 40 08 " + kUrl + " 00", "Invalid(\"cookies must be a map\")"},
    {"cookie section not a map", "2A 40 08 " + kUrl + " 01 01", "Invalid(\"cookies must be a map\")"},
    {"cookie section cut inside", "2A 40 08 " + kUrl + " 05 " + kCutFdmap, "Truncated",
     "Invalid(\"truncated cookie section\")"},
    {"map cookies", "2A 40 08 " + kUrl + " 05 " + kMapCookies,
     kBase + " cookies=[" + kMapCookies + "] body=empty v0", kBase + " cookies=[" + kMapCookies +
     "] body=empty v0 | none @17"},
    // The order: each row fails two checks and reports the earlier.
    {"trailing bytes before a URL not UTF-8", "2A 00 02 FF FE 00", "Invalid(\"Trailing bytes\")",
     "Invalid(\"invalid utf-8 in url\")"},
    {"a short body before a refused URL", "2A 80 07 " + kNoHost + " 00 02 AA", "Truncated",
     "Invalid(\"invalid url\")"},
    {"a URL not UTF-8 before bad cookies", "2A 40 02 FF FE 00", "Invalid(\"invalid utf-8 in url\")"},
    {"a refused URL before cookies cut inside", "2A 40 07 " + kNoHost + " 05 " + kCutFdmap,
     "Invalid(\"invalid url\")"},
    // Names as other writers may send them.
    {"an explicit method in capitals stays so", "22 03 47 45 54 00 08 " + kUrl,
     "qz:quik:real|GET|api url=qz://h/p cookies=- body=empty v0",
     "qz:quik:real|GET|api url=qz://h/p cookies=- body=empty v0 | none @15"},
    {"flags 0x3F: base names, code byte read", "3F 12 00 08 " + kUrl, kBase + " cookies=- body=empty v0",
     kBase + " cookies=- body=empty v0 | none @12"},
};

TEST(RequestParse, EveryCheckInItsOrder) {
    expect_parse_rows<RsQzRequest>(kRows);
}

// Frames that parse whole: written by the writer from a range of requests, and by hand
// for what the writer never sends (a body to the end, map-form cookies, explicit names).
std::vector<common::Bytes> sample_frames() {
    std::vector<common::Bytes> frames;
    auto written = [&](std::string_view method, std::string_view url_text, common::Bytes cookie_bytes,
                       TempDataObject body) {
        RsQzRequest r;
        r.method = SharedText(method);
        r.url = parsed_url(url_text);
        r.cookies = cookies::Cookies(std::move(cookie_bytes));
        r.body = std::move(body);
        auto frame = r.serialize_to_vec();
        EXPECT_TRUE(frame) << describe(r);
        if (frame) frames.push_back(std::move(frame).value());
    };
    written("get", "qz://h/p", {}, TempDataObject());
    written("POST", "qz:quik:dev~qz:net~https://example.org:8080/a/b?x=1&y=true#f", hex(kMapCookies),
            TempDataObject(Stp{PackedValue(Value(serialization::Str{"hello"})), 0, std::nullopt}));
    written("mkcol", "qz://[::1]:9/" + std::string(300, 'p'), hex(kMapCookies),
            TempDataObject::raw(common::Bytes(20000, 0x5A)));
    written("del", "lib://some/where", {}, TempDataObject::raw({}));
    for (const char* by_hand : {"2A 81 08 71 7A 3A 2F 2F 68 2F 70 00 02 00 00 C0",
                                "22 03 47 45 54 C1 08 71 7A 3A 2F 2F 68 2F 70 05 81 A1 6B A1 76 AA",
                                "00 02 01 01 74 74 6D 72 80 08 71 7A 3A 2F 2F 68 2F 70 00 00"})
        frames.push_back(hex(by_hand));
    return frames;
}

TEST(RequestParse, HeaderFirstIsIncompleteUntilTheHeaderIsThenAgreesWithTheWholeFrame) {
    expect_header_first_agrees_with_whole<RsQzRequest>(sample_frames());
}

TEST(RequestParse, ACookieSectionCutInsideIsDamageOnceWhollyPresent) {
    // Header: flags, D, URL, the 5-byte cookie section, a declared length of 3; then the body.
    const common::Bytes frame = hex("2A C0 08 " + kUrl + " 05 " + kCutFdmap + " 00 03 AA BB CC");
    const std::size_t cookies_end = 3 + 8 + 1 + 5;
    expect_cut_cookie_section_is_damage<RsQzRequest>(frame, cookies_end + 2);
}

TEST(RequestParse, WhatIsWrittenReadsBack) {
    RsQzRequest r;
    r.transport = SharedText("qz:custom");
    r.method = SharedText("Qz:Sys");
    r.route = SharedText("");
    r.url = parsed_url("qz:raw:dev~qz:net~ws://10.0.0.1:81/x?n=-3&f=1.5&s=abc");
    r.cookies = cookies::Cookies(hex(kMapCookies));
    r.body = TempDataObject(Stp{PackedValue(Value(serialization::Array{Value(true), Value(std::int64_t{-9})})), 1,
                                compress::CompressionInfo{1, 0, 0, 2}});
    const auto frame = r.serialize_to_vec();
    ASSERT_TRUE(frame);
    const auto back = RsQzRequest::deserialize(*frame);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->url.fmt(), r.url.fmt());
    EXPECT_EQ(back->transport.view(), "qz:custom");
    EXPECT_EQ(back->method.view(), "qz:sys");
    EXPECT_EQ(back->route.view(), "");
    EXPECT_EQ(to_hex(back->cookies.bytes()), kMapCookies);
    EXPECT_FALSE(back->client_identity);
    const auto body = r.body.eager()->to_bytes();
    EXPECT_EQ(describe_body(back->body), "raw [" + to_hex(**body) + "]");
    payload::Payload unpacked = back->body;
    const auto container = unpacked.unpacked();
    ASSERT_TRUE(container && *container);
    EXPECT_EQ(**container, *r.body.eager());
}

}  // namespace
}  // namespace qzfastobjects::message
