// Writing request frames: the worked examples byte for byte, what becomes of the body and
// the cookies, the writers' refusals, and the thread's URL scratch.

#include <gtest/gtest.h>

#include <string>

#include "message_test_support.hpp"
#include "qzfastobjects/message/url_scratch.hpp"
#include "qzfastobjects/payload/producer.hpp"
#include "tests/qzfastobjects/support/thread_exit.hpp"

namespace qzfastobjects::message {
namespace {

using qzfastobjects::body::PackedValue;

using namespace testing;
using body::Stp;
using body::TempDataObject;
using serialization::Bin;
using serialization::Value;

// "qz://h/p": a URL whose wire text is these 8 bytes.
constexpr std::string_view kUrl8 = "qz://h/p";
// Hex of the URL's 8 bytes; every expected frame below puts it right after the URL length byte 08.
const std::string kUrl8Hex = to_hex(common::as_bytes(kUrl8));

// Builds a request with only the method and URL set; version, transport, route, cookies and body
// keep their defaults, so the frames tests expect for a bare "get" start 2A 00 08.
RsQzRequest request(std::string_view method, std::string_view url_text = kUrl8) {
    RsQzRequest r;
    r.method = SharedText(method);
    r.url = parsed_url(url_text);
    return r;
}

// An STP holding a byte string, written in `total` bytes: 4 of container header, 3 of
// bin16 header, the rest the bytes.
TempDataObject stp_of_size(std::size_t total) {
    // total must be at least 7, since the byte string holds total - 7 bytes of 0xAB;
    // stp_of_size(300) gives 293 bytes, and 4 + 3 + 293 = 300.
    return TempDataObject(Stp{PackedValue(Value(Bin{common::Bytes(total - 7, 0xAB)})), 0, std::nullopt});
}

// A plain MessagePack map {"k": 16 x "x"} of exactly 20 bytes.
const common::Bytes kCookies20 = hex("81 A1 6B B0 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78");

TEST(RequestFrame, WorkedExamplesByteForByte) {
    // The byte-for-byte expectations rest on the URL writing back as exactly these 8 bytes, which
    // is why its length is always 08.
    ASSERT_EQ(parsed_url(kUrl8).fmt(), kUrl8);

    // Base names take no bytes: a flag byte 2A, the D byte 00, the URL length 08 and the URL text.
    EXPECT_EQ(hex_of(request("get").serialize_to_vec()), "2A 00 08 " + kUrl8Hex) << "the base names";

    RsQzRequest post = request("POST");
    post.transport = SharedText("qz:quik:dev");
    post.route = SharedText("qz:net");
    post.cookies = cookies::Cookies(kCookies20);
    post.body = stp_of_size(300);
    // The expected frame is built from these very bytes, so it holds whatever the encoder makes of
    // the STP; in it 14 is the cookie length 20 and 01 2C is the declared body length 300.
    const auto body = post.body.eager()->to_bytes();
    ASSERT_TRUE(body && *body && (*body)->size() == 300);
    EXPECT_EQ(hex_of(post.serialize_to_vec()),
              "15 12 01 C0 08 " + kUrl8Hex + " 14 " + to_hex(kCookies20) + " 01 2C " + to_hex(**body))
        << "coded names, cookies and a declared body";

    // Against "get", the flag byte drops from 2A to 22 and the method follows as its length 07 and
    // its seven bytes.
    EXPECT_EQ(hex_of(request("options").serialize_to_vec()), "22 07 6F 70 74 69 6F 6E 73 00 08 " + kUrl8Hex)
        << "an explicit method";
}

TEST(RequestFrame, TrivialBodiesAndEmptyCookiesWriteNoSection) {
    struct Case {
        const char* what;
        TempDataObject body;
    };
    // Each case is a body that counts as trivial; together with empty cookies, none of them may
    // add any byte to the bare "get" frame.
    const Case cases[] = {
        {"no body", TempDataObject()},
        {"STP of nil", TempDataObject(Stp{PackedValue(Value()), 0, std::nullopt})},
        {"STP of [] with compression off", TempDataObject(Stp{PackedValue(Value(serialization::Array{})), 0,
                                                              compress::CompressionInfo{0, 0, 0, 3}})},
        {"Raw STP of {}", TempDataObject::raw(hex("00 02 00 00 80"))},
    };
    for (const Case& c : cases) {
        RsQzRequest r = request("get");
        r.body = c.body;
        // Cookies given as zero bytes must write like no cookies at all.
        r.cookies = cookies::Cookies(common::Bytes{});
        EXPECT_EQ(hex_of(r.serialize_to_vec()), "2A 00 08 " + kUrl8Hex) << c.what;
        // With no body written, the header writer and the whole-frame writer must agree.
        EXPECT_EQ(hex_of(r.serialize_header()), "2A 00 08 " + kUrl8Hex) << c.what;
    }
}

TEST(RequestFrame, RawBodiesGoOutAsReceivedAndTheHeaderAnnouncesTheirLength) {
    RsQzRequest r = request("put");
    // Not a container at all: Raw bytes are neither decoded nor checked again.
    r.body = TempDataObject::raw(hex("DE AD BE EF 01"));
    // The five bytes are copied after 00 05, their length, even though they are no container.
    EXPECT_EQ(hex_of(r.serialize_to_vec()), "26 03 80 08 " + kUrl8Hex + " 00 05 DE AD BE EF 01");
    // The header carries the body's length but stops before its bytes.
    EXPECT_EQ(hex_of(r.serialize_header()), "26 03 80 08 " + kUrl8Hex + " 00 05");
}

TEST(RequestFrame, HeaderIsTheWholeFramesPrefixForEveryBodyKind) {
    const TempDataObject bodies[] = {
        stp_of_size(40),
        TempDataObject(Stp{PackedValue(Value(std::int64_t{7})), 3, compress::CompressionInfo{1, 0, 0, 0}}),
        TempDataObject::raw(common::Bytes(70000, 0x11)),
    };
    for (const TempDataObject& b : bodies) {
        // A long URL with transport and route parts, plus cookies, so the header is longer than in
        // the examples above.
        RsQzRequest r = request("patch", "qz:quik:dev~qz:net~https://example.org:8080/a/b?x=1&y=true#f");
        r.cookies = cookies::Cookies(kCookies20);
        r.body = b;
        const auto whole = r.serialize_to_vec();
        const auto header = r.serialize_header();
        ASSERT_TRUE(whole && header);
        // The body's own bytes are what must follow the header in the whole frame, with nothing
        // between or after them.
        const auto body = b.to_bytes();
        ASSERT_TRUE(body && *body);
        ASSERT_EQ(whole->size(), header->size() + (*body)->size());
        EXPECT_TRUE(std::equal(header->begin(), header->end(), whole->begin()));
        EXPECT_TRUE(std::equal((*body)->begin(), (*body)->end(), whole->begin() + header->size()));
    }
}

TEST(RequestFrame, AStreamHeaderDeclaresTheModeItIsGivenWithoutLookingAtTheBody) {
    // The producer's payload is a stream body; nothing is ever produced into it, so a header
    // writer that read it would get no bytes.
    payload::PayloadProducer producer;
    RsQzRequest streamed = request("get");
    streamed.cookies = cookies::Cookies(kCookies20);
    streamed.body = producer.payload();
    RsQzRequest whole = request("get");
    whole.cookies = cookies::Cookies(kCookies20);
    whole.body = stp_of_size(300);

    // Given Declared and 300, the stream header must equal the header of a real 300-byte body with
    // the same cookies.
    const auto declared = streamed.serialize_header(frame::PayloadMode::Declared, 300);
    EXPECT_EQ(hex_of(declared), hex_of(whole.serialize_header())) << "the header of a 300-byte body";

    const auto to_end = streamed.serialize_header(frame::PayloadMode::ToEnd, 300);
    ASSERT_TRUE(to_end);
    // Reading the ToEnd header back must report that mode, consume exactly the header's bytes and
    // keep the cookies.
    const auto parsed = RsQzRequest::deserialize_header(*to_end);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->payload_mode, frame::PayloadMode::ToEnd);
    EXPECT_EQ(parsed->header_length, to_end->size());
    EXPECT_EQ(to_hex(parsed->message.cookies.bytes()), to_hex(kCookies20));

    RsQzRequest bodiless = request("get");
    bodiless.cookies = cookies::Cookies(kCookies20);
    // Mode None yields the header of a request with no body, whatever length is passed.
    EXPECT_EQ(hex_of(streamed.serialize_header(frame::PayloadMode::None, 300)), hex_of(bodiless.serialize_header()));
}

TEST(RequestFrame, SerializeAppendsToWhatTheOutputHolds) {
    // The output already holds 01 02; serialize must append after it rather than replace it.
    common::Bytes out = hex("01 02");
    ASSERT_TRUE(request("get").serialize(out));
    EXPECT_EQ(to_hex(out), "01 02 2A 00 08 " + kUrl8Hex);
}

TEST(RequestFrame, RefusalsLeaveTheOutputAsItWas) {
    payload::PayloadProducer producer;
    struct Case {
        const char* what;
        RsQzRequest request;
        std::string error;
    };
    std::vector<Case> cases;
    // Each case starts from a fresh "get" request, so it differs from a valid one in just the one
    // change.
    auto add = [&](const char* what, auto change, std::string error) {
        RsQzRequest r = request("get");
        change(r);
        cases.push_back({what, std::move(r), std::move(error)});
    };
    add("a stream body", [&](RsQzRequest& r) { r.body = producer.payload(); },
        "Invalid(\"stream payload must be sent via serialize_header + streaming, not serialize()\")");
    add("version 4", [](RsQzRequest& r) { r.version = 4; }, "Invalid(\"version must be 0..3\")");
    add("a method of 256 bytes", [](RsQzRequest& r) { r.method = SharedText(std::string(256, 'm')); },
        "Invalid(\"method\")");
    add("a transport of 256 bytes", [](RsQzRequest& r) { r.transport = SharedText(std::string(256, 't')); },
        "Invalid(\"transport\")");
    add("a body nested past the encoder's depth", [](RsQzRequest& r) {
        Value v;
        // Each pass wraps the previous value in a one-element array, starting from nil, giving 600
        // levels of nesting.
        for (int i = 0; i < 600; ++i) v = Value(serialization::Array{std::move(v)});
        r.body = TempDataObject(Stp{PackedValue(std::move(v)), 0, std::nullopt});
    }, "Invalid(\"bad msgpack payload\")");

    for (Case& c : cases) {
        // The output starts as 77 so a refusal can be shown to leave it untouched.
        common::Bytes out = hex("77");
        const auto written = c.request.serialize(out);
        ASSERT_FALSE(written) << c.what;
        EXPECT_EQ(written.error().debug(), c.error) << c.what;
        EXPECT_EQ(to_hex(out), "77") << c.what;
        // hex_of of a failed result is compared with the error text, so serialize_header must
        // refuse with the same error as serialize.
        EXPECT_EQ(hex_of(c.request.serialize_header()), c.error) << c.what;
    }
}

TEST(RequestFrame, AMethodIsLowerCasedOnTheWireOnly) {
    RsQzRequest r = request("POST");
    // On the wire "POST" becomes the base-coded post (26 02), as for any method matched
    // case-insensitively.
    EXPECT_EQ(hex_of(r.serialize_to_vec()), "26 02 00 08 " + kUrl8Hex);
    // The object's own method is left as given; only the written bytes change.
    EXPECT_EQ(r.method.view(), "POST");
    const auto back = RsQzRequest::deserialize(*r.serialize_to_vec());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->method.view(), "post");
}

TEST(RequestFrame, VersionTwoIsWrittenButNotRead) {
    RsQzRequest r = request("get");
    r.version = 2;
    const auto written = r.serialize_to_vec();
    // The version sits in the flag byte's top two bits: version 2 adds 0x80, turning 2A into AA,
    // as version 1 turns it into 6A in the parse tests.
    EXPECT_EQ(hex_of(written), "AA 00 08 " + kUrl8Hex);
    EXPECT_EQ(describe(RsQzRequest::deserialize(*written)), "Invalid(\"Unsupported version\")");
}

TEST(RequestFrame, CopiesShareTheirNamesAndWriteTheSameFrame) {
    RsQzRequest r = request("qz:sys");
    r.cookies = cookies::Cookies(kCookies20);
    const RsQzRequest copy = r;
    // The copy points at the same character data, so copying a request does not duplicate its
    // names.
    EXPECT_EQ(copy.method.view().data(), r.method.view().data());
    EXPECT_TRUE(copy.cookies.shares_bytes_with(r.cookies));
    EXPECT_EQ(hex_of(copy.serialize_to_vec()), hex_of(r.serialize_to_vec()));
}

TEST(UrlScratch, KeepsItsBufferForTheNextWriteButNotAHugeOne) {
    RsQzRequest small = request("get", "qz://host/" + std::string(300, 'p'));
    ASSERT_TRUE(small.serialize_to_vec());
    // The capacity of the thread's URL scratch buffer after writing a 310-byte URL; the test
    // expects at least 300 bytes of it.
    const std::size_t kept = url_scratch_capacity();
    EXPECT_GE(kept, 300u);
    ASSERT_TRUE(small.serialize_header());
    // A second write of the same URL must reuse the buffer, leaving its capacity unchanged.
    EXPECT_EQ(url_scratch_capacity(), kept) << "reused, not reallocated";

    RsQzRequest huge = request("get", "qz://host/" + std::string(1 << 20, 'p'));
    const auto frame = huge.serialize_to_vec();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), 1 + 1 + 4 + 10 + std::size_t{1 << 20}) << "flags, D, a 4-byte URL length, the text";
    // After a URL this large the thread keeps no more than kMaxKeptUrlScratch of buffer.
    EXPECT_LE(url_scratch_capacity(), kMaxKeptUrlScratch);
}

// A thread-exit destructor writes its URL through a live buffer, whether it runs before the
// thread's buffer is destroyed or after.
TEST(UrlScratch, WorksFromThreadExitDestructors) {
    const RsQzRequest r = request("get");
    const std::string expected = "2A 00 08 " + kUrl8Hex;
    // For each exit use listed in kExitUses, writing the frame from a thread-exit destructor must
    // give the same bytes as an ordinary call.
    for (qzfastobjects::testing::ExitUse when : qzfastobjects::testing::kExitUses)
        EXPECT_TRUE(qzfastobjects::testing::used_at_thread_exit(when, [&] { return hex_of(r.serialize_to_vec()) == expected; }))
            << when;
}

}  // namespace
}  // namespace qzfastobjects::message
