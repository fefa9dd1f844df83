// A text or bytes command in flag form whose frame could be exactly as long as the short form
// of its first byte (the nibble plus one) would be read whole as that short form. The writer
// spends a byte or more on a wider length field instead, and only then.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame_test_support.hpp"
#include "qzfastobjects/frame/response_header.hpp"

namespace qzfastobjects::frame {
namespace {

using qzfastobjects::testing::hex;
using qzfastobjects::testing::to_hex;
using testing::bytes_of;
using testing::describe;
using testing::encoded;

const common::ByteSpan kOneCookie = bytes_of("\x80");
constexpr ResponseFrameHeader declared(std::uint64_t length, CommandView command) {
    return {.payload_mode = PayloadMode::Declared, .declared_length = length, .command = command};
}

struct Row {
    const char* what;
    ResponseFrameHeader header;
    std::string written;
    // The shortest form, when the writer does not take it: that frame is a short form's length.
    const char* shortest = nullptr;
};

const Row kRows[] = {
    {"empty text, empty declared body: 5 bytes, the short form of 24", declared(0, std::string_view()),
     "24 40 00 00 00 00", "24 00 00 00 00"},
    {"empty bytes, empty declared body", declared(0, common::ByteSpan()), "34 40 00 00 00 00", "34 00 00 00 00"},
    {"empty text, declared body of 1: never 5 bytes", declared(1, std::string_view()), "24 00 00 00 01"},
    {"bytes abc and one cookie byte: 9 bytes, the short form of 38",
     {.command = bytes_of("abc"), .cookies = kOneCookie}, "38 40 00 03 61 62 63 00 01 80",
     "38 00 03 61 62 63 00 01 80"},
    {"bytes ab and one cookie byte: 8 bytes", {.command = bytes_of("ab"), .cookies = kOneCookie},
     "38 00 02 61 62 00 01 80"},
    {"empty bytes, a cookie byte, declared 5: 8 + 5 = 13",
     {.payload_mode = PayloadMode::Declared, .declared_length = 5, .command = common::ByteSpan(), .cookies = kOneCookie},
     "3C 40 00 00 00 01 80 00 05", "3C 00 00 00 01 80 00 05"},
    {"the same declaring 6", {.payload_mode = PayloadMode::Declared, .declared_length = 6, .command = common::ByteSpan(),
                              .cookies = kOneCookie},
     "3C 00 00 00 01 80 00 06"},
    {"text ab to the end: a header of 5 may end a frame of 6",
     {.payload_mode = PayloadMode::ToEnd, .command = std::string_view("ab")}, "25 80 00 00 00 02 61 62",
     "25 00 02 61 62"},
    {"empty text to the end: 3 bytes grow to 10", {.payload_mode = PayloadMode::ToEnd, .command = std::string_view()},
     "25 C0 00 00 00 00 00 00 00", "25 00 00"},
    {"text abcd to the end: a header of 7 is past 6", {.payload_mode = PayloadMode::ToEnd, .command = std::string_view("abcd")},
     "25 00 04 61 62 63 64"},
    {"empty bytes, a cookie byte, to the end: both length fields grow",
     {.payload_mode = PayloadMode::ToEnd, .command = common::ByteSpan(), .cookies = kOneCookie},
     "3D C0 00 00 00 00 00 00 00 80 00 00 00 01 80", "3D 00 00 00 01 80"},
    {"empty bytes, an empty cookie section, to the end",
     {.payload_mode = PayloadMode::ToEnd, .command = common::ByteSpan(), .cookies = common::ByteSpan()},
     "3D C0 00 00 00 00 00 00 00 C0 00 00 00 00 00 00 00", "3D 00 00 00 00"},
    {"int 0, empty declared body: an integer short form is one byte", declared(0, std::uint64_t{0}), "14 00 00 00 00"},
    {"true, empty declared body: a boolean has no short form", declared(0, true), "06 00 00"},
};

TEST(ResponseShortForm, WriterWidensAFlagFormOnlyWhenItsFrameCouldBeAShortForm) {
    for (const Row& row : kRows) {
        EXPECT_EQ(encoded(row.header), row.written) << row.what;
        const common::Bytes written = hex(row.written);
        const auto decoded = decode_response_header(written);
        ASSERT_TRUE(decoded) << row.what;
        EXPECT_EQ(describe(*decoded), describe(row.header)) << row.what;
        EXPECT_EQ(decoded->header_length, written.size()) << row.what;
        EXPECT_FALSE(flag_form_may_be_short(written[0], *decoded)) << row.what;
        if (row.shortest == nullptr) continue;
        const common::Bytes shortest = hex(row.shortest);
        const auto collided = decode_response_header(shortest);
        ASSERT_TRUE(collided) << row.what;
        EXPECT_EQ(describe(*collided), describe(row.header)) << row.what;
        EXPECT_TRUE(flag_form_may_be_short(shortest[0], *collided)) << row.what;
    }
}

TEST(ResponseShortForm, ShortFormLengthByFirstByte) {
    const struct {
        std::uint8_t first;
        std::optional<std::size_t> length;
    } cases[] = {
        {0x02, std::nullopt},  // boolean
        {0x10, 1}, {0x15, 1}, {0x1E, 1}, {0x1F, std::nullopt},
        {0x20, 1}, {0x24, 5}, {0x2E, 15}, {0x2F, std::nullopt},
        {0x38, 9}, {0x3D, 14}, {0x50, std::nullopt},  // version 1
    };
    for (const auto& c : cases) EXPECT_EQ(short_form_length(c.first), c.length) << int{c.first};
}

// The bytes of the text or bytes command; none for a boolean or an integer.
std::size_t command_bytes(const CommandView& command) {
    if (const auto* text = std::get_if<std::string_view>(&command)) return text->size();
    if (const auto* bytes = std::get_if<common::ByteSpan>(&command)) return bytes->size();
    return 0;
}

// Every small header in flag form: written, it reads back the same, and no frame it can start
// (with its declared body, or with a body to the end of any length) is as long as the short
// form of its first byte. It is the shortest form (every FrameVarint here fits 2 bytes) unless
// that form could start such a frame.
TEST(ResponseShortForm, NoWrittenFlagFormStartsAFrameOfItsShortFormsLength) {
    std::vector<CommandView> commands = {true, std::uint64_t{0}, std::uint64_t{9}, std::uint64_t{300}};
    const std::string zeros(5, '\0');
    for (std::size_t n = 0; n <= zeros.size(); ++n) {
        commands.emplace_back(std::string_view(zeros).substr(0, n));
        commands.emplace_back(bytes_of(zeros).first(n));
    }
    std::vector<std::optional<common::ByteSpan>> cookie_sections = {std::nullopt};
    for (std::size_t n = 0; n <= zeros.size(); ++n) cookie_sections.emplace_back(bytes_of(zeros).first(n));
    std::vector<std::pair<PayloadMode, std::uint64_t>> bodies = {{PayloadMode::None, 0}, {PayloadMode::ToEnd, 0}};
    for (std::uint64_t length = 0; length <= 8; ++length) bodies.emplace_back(PayloadMode::Declared, length);

    for (const CommandView& command : commands) {
        for (const auto& cookies : cookie_sections) {
            for (const auto& [mode, length] : bodies) {
                const ResponseFrameHeader header{
                    .payload_mode = mode, .declared_length = length, .command = command, .cookies = cookies};
                if (command.index() != 0 && mode == PayloadMode::None && !cookies) continue;  // inline or escape
                common::Bytes written;
                ASSERT_TRUE(encode_response_header(header, written));
                const std::string what = describe(header) + " -> " + to_hex(written);
                const auto decoded = decode_response_header(written);
                ASSERT_TRUE(decoded) << what;
                EXPECT_EQ(describe(*decoded), describe(header)) << what;
                EXPECT_EQ(decoded->header_length, written.size()) << what;

                const std::optional<std::size_t> short_length = short_form_length(written[0]);
                auto may_end_at_short_length = [&](std::size_t header_length) {
                    if (!short_length) return false;
                    if (mode == PayloadMode::ToEnd) return header_length <= *short_length;
                    return header_length + length == *short_length;
                };
                EXPECT_FALSE(may_end_at_short_length(written.size())) << what;
                const std::size_t shortest = 1 + (command.index() == 0 ? 0 : 2) + command_bytes(command) +
                                             (cookies ? 2 + cookies->size() : 0) + (mode == PayloadMode::Declared ? 2 : 0);
                EXPECT_EQ(written.size() != shortest, may_end_at_short_length(shortest)) << what;
            }
        }
    }
}

}  // namespace
}  // namespace qzfastobjects::frame
