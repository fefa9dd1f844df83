// Frames that a whole-buffer parse could take for a short form (a text or bytes command and
// a total length of its nibble plus one): the writers never make them from a flag form, both
// parses read such bytes as the short form, and every small response reads back as written.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "header_first_oracle.hpp"

namespace qzfastobjects::message {
namespace {

using qzfastobjects::body::PackedValue;

using namespace testing;
using namespace std::string_literals;
using body::Stp;
using body::TempDataObject;
using frame::PayloadMode;
using serialization::Value;
using tools::CommandValue;

const common::Bytes kEmptyMap = hex("80");
const common::Bytes kMapOf4 = hex("81 A1 6B A0");  // {"k": ""}


TempDataObject stp_one() { return TempDataObject(Stp{PackedValue(Value(std::int64_t{1})), 0, std::nullopt}); }

TEST(ResponseShortForm, FlagFormsOfAShortFormsLengthAreWrittenOneByteLonger) {
    const struct {
        const char* what;
        RsQzResponse response;
        std::string wire;
        std::string whole;
        std::string header_first;
    } rows[] = {
        {"empty text, empty Raw body (was 24 00 00 00 00, the text of four NULs)",
         response(CommandValue::from_str(""), TempDataObject::raw(common::Bytes{})), "24 40 00 00 00 00",
         "str '' cookies=- body=raw [] v0", "str '' cookies=- body=empty v0 | declared 0 @6"},
        {"empty bytes, empty Raw body", response(CommandValue::from_bytes({}), TempDataObject::raw(common::Bytes{})),
         "34 40 00 00 00 00", "bytes [] cookies=- body=raw [] v0", "bytes [] cookies=- body=empty v0 | declared 0 @6"},
        {"bytes abc, one cookie byte, trivial body", response(CommandValue::from_bytes(hex("61 62 63")), TempDataObject(Stp{}), kEmptyMap),
         "38 40 00 03 61 62 63 00 01 80", "bytes [61 62 63] cookies=[80] body=empty v0",
         "bytes [61 62 63] cookies=[80] body=empty v0 | none @10"},
        {"empty text, four cookie bytes, trivial body", response(CommandValue::from_str(""), TempDataObject(Stp{}), kMapOf4),
         "28 40 00 00 00 04 81 A1 6B A0", "str '' cookies=[81 A1 6B A0] body=empty v0",
         "str '' cookies=[81 A1 6B A0] body=empty v0 | none @10"},
        {"empty text, a cookie byte, a value body on the direct path",
         response(CommandValue::from_str(""), stp_one(), kEmptyMap), "2C 40 00 00 00 01 80 00 05 00 02 00 00 01",
         "str '' cookies=[80] body=raw [00 02 00 00 01] v0", "str '' cookies=[80] body=empty v0 | declared 5 @9"},
        {"bytes a, a cookie byte, a Raw body of 4",
         response(CommandValue::from_bytes(hex("61")), TempDataObject::raw(hex("01 02 03 04")), kEmptyMap),
         "3C 40 00 01 61 00 01 80 00 04 01 02 03 04", "bytes [61] cookies=[80] body=raw [01 02 03 04] v0",
         "bytes [61] cookies=[80] body=empty v0 | declared 4 @10"},
        // Neighbours that no short form shares keep the shortest form.
        {"empty text, Raw body of 1", response(CommandValue::from_str(""), TempDataObject::raw(hex("AA"))),
         "24 00 00 00 01 AA", "str '' cookies=- body=raw [AA] v0", "str '' cookies=- body=empty v0 | declared 1 @5"},
        {"int 0, empty Raw body", response(CommandValue::from_int(0), TempDataObject::raw(common::Bytes{})),
         "14 00 00 00 00", "int 0 cookies=- body=raw [] v0", "int 0 cookies=- body=empty v0 | declared 0 @5"},
        {"the text of four NULs is the short form", response(CommandValue::from_str("\0\0\0\0"s)), "24 00 00 00 00",
         "str '\0\0\0\0' cookies=- body=empty v0"s, "str '\0\0\0\0' cookies=- body=empty v0 | none @5"s},
    };
    for (const auto& row : rows) {
        const auto frame = row.response.serialize_to_vec();
        EXPECT_EQ(hex_of(frame), row.wire) << row.what;
        ASSERT_TRUE(frame) << row.what;
        EXPECT_EQ(describe(RsQzResponse::deserialize(*frame)), row.whole) << row.what;
        EXPECT_EQ(describe(RsQzResponse::deserialize_header(*frame)), row.header_first) << row.what;
        const auto head = row.response.serialize_payload_frame();
        ASSERT_TRUE(head) << row.what;
        EXPECT_EQ(to_hex(*head), to_hex(common::ByteSpan(*frame).first(head->size()))) << row.what;
    }
}

TEST(ResponseShortForm, ReceivedFramesAndHowTheyAreWrittenAgain) {
    const struct {
        const char* what;
        std::string frame;
        std::string whole;
        std::string header_first;
        std::string written_again;
    } rows[] = {
        {"four NULs", "24 00 00 00 00", "str '\0\0\0\0' cookies=- body=empty v0"s,
         "str '\0\0\0\0' cookies=- body=empty v0 | none @5"s, "24 00 00 00 00"},
        {"nibble 6: 5 bytes are not its short form", "26 00 00 00 00", "str '' cookies=- body=raw [] v0",
         "str '' cookies=- body=empty v0 | declared 0 @5", "24 40 00 00 00 00"},
        {"a header to the end inside a short form", "25 00 03 61 62 63", "str '\0\3abc' cookies=- body=empty v0"s,
         "str 'abc' cookies=- body=empty v0 | to-end @6", "25 00 03 61 62 63"},
        {"bytes abc, a cookie byte", "38 00 03 61 62 63 00 01 80",
         "bytes [00 03 61 62 63 00 01 80] cookies=- body=empty v0",
         "bytes [00 03 61 62 63 00 01 80] cookies=- body=empty v0 | none @9", "38 00 03 61 62 63 00 01 80"},
        {"declared body ending at 13, one byte short", "2C 00 00 00 01 80 00 05 00 02 00 00", "Truncated", "Truncated",
         ""},
        // A header with a body to the end that a short form could hold: this writer widens it,
        // a writer of the header rule alone does not. Header-first reads it by the header rule;
        // a whole buffer of another length than the short form's is read the same way.
        {"to the end, one byte past the short form", "25 00 03 61 62 63 AA", "str 'abc' cookies=- body=raw [AA] v0",
         "str 'abc' cookies=- body=empty v0 | to-end @6", "24 00 03 61 62 63 00 01 AA"},
        {"to the end, short of the short form", "3D 00 01 FF 00 01 80 AA", "bytes [FF] cookies=[80] body=raw [AA] v0",
         "bytes [FF] cookies=[80] body=empty v0 | to-end @7", "3C 00 01 FF 00 01 80 00 01 AA"},
    };
    for (const auto& row : rows) {
        const auto whole = RsQzResponse::deserialize(hex(row.frame));
        EXPECT_EQ(describe(whole), row.whole) << row.what;
        EXPECT_EQ(describe(RsQzResponse::deserialize_header(hex(row.frame))), row.header_first) << row.what;
        if (!whole) continue;
        const auto again = whole->serialize_to_vec();
        EXPECT_EQ(hex_of(again), row.written_again) << row.what;
        ASSERT_TRUE(again) << row.what;
        EXPECT_EQ(describe(RsQzResponse::deserialize(*again)), row.whole) << row.what;
    }
}

// What the whole parse must give back for `sent`: the serialisable command, the cookies, and
// the body's wire bytes as Raw (no body when trivial or Empty).
std::string expected_back(const RsQzResponse& sent) {
    RsQzResponse expected;
    expected.command = sent.command.serializable();
    expected.cookies = sent.cookies;
    const TempDataObject& body = *sent.body.eager();
    if (!body.is_trivial() && !body.is_empty()) expected.body = TempDataObject::raw(*body.to_bytes().value());
    return describe(expected);
}

// A header-first reading of `frame` that agrees with its whole reading `whole`.
std::string header_first_fault(const common::Bytes& frame, const RsQzResponse& whole) {
    const auto head = RsQzResponse::deserialize_header(frame);
    if (!head) return "header-first " + head.error().debug();
    if (describe(head->message) != describe(without_body(whole))) return "header-first " + describe(*head);
    const std::size_t rest = frame.size() - head->header_length;
    switch (head->payload_mode) {
        case PayloadMode::None:
            return rest == 0 ? "" : "header-first ends early: " + describe(*head);
        case PayloadMode::Declared:
            return rest == head->declared_length ? "" : "header-first body range: " + describe(*head);
        case PayloadMode::ToEnd: return "";
    }
    return "";
}

// A bare short form (no cookies, no body) of 4 to 14 is read by the header rule before the
// reader knows where it ends: header-first may wait for more (Truncated, or a body past the
// buffer's end) or take a body to the end, never give a frame that ends where it ends.
bool header_first_cannot_cut(const common::Bytes& frame) {
    const auto head = RsQzResponse::deserialize_header(frame);
    if (!head) return head.error() == WireError::truncated();
    if (head->payload_mode == PayloadMode::ToEnd) return true;
    return head->payload_mode == PayloadMode::Declared &&
           head->header_length + head->declared_length > frame.size();
}

// Small responses at random: commands of 0 to 5 bytes (NULs and the bytes that make wide
// FrameVarints included), every flag, empty, trivial, Raw and value bodies. Written whole,
// every one reads back with the same command, cookies and body, is written again to the same
// bytes, and reads the same header-first; written as a stream header, the frame reads back
// whatever body follows.
TEST(ResponseShortForm, SmallResponsesReadBackAsWrittenByBothParses) {
    std::mt19937 random(20240613);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const std::uint8_t alphabet[] = {0x00, 0x01, 0x03, 0x40, 0x61, 0x80, 0xC0, 0xFF};
    auto some_bytes = [&](std::size_t size, bool ascii) {
        common::Bytes bytes;
        while (bytes.size() < size) bytes.push_back(alphabet[pick(ascii ? 5 : 8)]);
        return bytes;
    };
    const common::Bytes cookie_forms[] = {{}, kEmptyMap, kMapOf4, hex("81 A1 6B A1 76")};

    for (int round = 0; round < 4000; ++round) {
        CommandValue command;
        switch (pick(4)) {
            case 0: command = CommandValue::from_bool(pick(2) == 1); break;
            case 1: command = CommandValue::from_int(pick(20)); break;
            case 2: {
                const common::Bytes text = some_bytes(pick(6), true);
                command = CommandValue::from_str(std::string(text.begin(), text.end()));
                break;
            }
            default: command = CommandValue::from_bytes(some_bytes(pick(6), false));
        }
        TempDataObject body;
        switch (pick(4)) {
            case 0: break;
            case 1: body = TempDataObject(Stp{}); break;
            case 2: body = stp_one(); break;
            default: body = TempDataObject::raw(some_bytes(pick(7), false));
        }
        const RsQzResponse sent = response(command, body, cookie_forms[pick(4)]);
        const auto frame = sent.serialize_to_vec();
        ASSERT_TRUE(frame);
        const std::string what = describe(sent) + " -> " + to_hex(*frame);

        const auto back = RsQzResponse::deserialize(*frame);
        ASSERT_TRUE(back) << what << ": " << back.error().debug();
        EXPECT_EQ(describe(*back), expected_back(sent)) << what;
        EXPECT_EQ(hex_of(back->serialize_to_vec()), to_hex(*frame)) << what;
        const bool bare = sent.cookies.empty() && describe_body(back->body) == "empty";
        const std::string fault = header_first_fault(*frame, *back);
        if (!fault.empty() && !(bare && header_first_cannot_cut(*frame))) ADD_FAILURE() << what << ": " << fault;

        // The header a transport sends before a body it streams, then that body.
        const bool to_end = pick(2) == 1;
        const std::size_t streamed = pick(4);
        const auto header = sent.serialize_header(to_end ? PayloadMode::ToEnd : PayloadMode::Declared, streamed);
        ASSERT_TRUE(header);
        common::Bytes with_body = *header;
        const common::Bytes body_bytes = some_bytes(streamed, false);
        with_body.insert(with_body.end(), body_bytes.begin(), body_bytes.end());
        const auto streamed_back = RsQzResponse::deserialize(with_body);
        ASSERT_TRUE(streamed_back) << what << " streamed " << to_hex(with_body);
        RsQzResponse expected = response(sent.command.serializable(), TempDataObject::raw(body_bytes), cookie_forms[0]);
        expected.cookies = sent.cookies;
        EXPECT_EQ(describe(*streamed_back), describe(expected)) << what << " streamed " << to_hex(with_body);
        EXPECT_EQ(header_first_fault(with_body, *streamed_back), "") << what << " streamed " << to_hex(with_body);
    }
}

}  // namespace
}  // namespace qzfastobjects::message
