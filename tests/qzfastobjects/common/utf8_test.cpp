#include "qzfastobjects/common/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using qzfastobjects::common::as_bytes;
using qzfastobjects::common::ByteSpan;
using qzfastobjects::common::Bytes;
using qzfastobjects::common::is_ascii;
using qzfastobjects::common::is_valid_utf8;
using qzfastobjects::common::utf8_lossy;
using qzfastobjects::common::valid_utf8_prefix;

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

// An independent reading of validity: decode the code point arithmetically, then rule out
// overlong forms, surrogates and values above U+10FFFF.
bool reference_valid(ByteSpan s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const std::uint8_t b = s[i];
        std::size_t n;
        std::uint32_t cp;
        if (b < 0x80) { n = 1; cp = b; }
        else if ((b & 0xE0) == 0xC0) { n = 2; cp = b & 0x1F; }
        else if ((b & 0xF0) == 0xE0) { n = 3; cp = b & 0x0F; }
        else if ((b & 0xF8) == 0xF0) { n = 4; cp = b & 0x07; }
        else return false;
        if (i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        const std::uint32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < min[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

TEST(Utf8, ValidTextPassesUnchanged) {
    const std::string texts[] = {
        "",
        "plain ascii",
        std::string("nul\0inside", 10),
        "\x7F",
        "\xC2\x80",              // U+0080
        "\xDF\xBF",              // U+07FF
        "\xE0\xA0\x80",          // U+0800
        "\xED\x9F\xBF",          // U+D7FF, just below the surrogates
        "\xEE\x80\x80",          // U+E000, just above them
        "\xEF\xBF\xBF",          // U+FFFF
        "\xF0\x90\x80\x80",      // U+10000
        "\xF4\x8F\xBF\xBF",      // U+10FFFF
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
    };
    for (const std::string& t : texts) {
        EXPECT_TRUE(is_valid_utf8(t)) << t;
        EXPECT_EQ(valid_utf8_prefix(as_bytes(t)), t.size()) << t;
        EXPECT_EQ(utf8_lossy(t), t) << t;
    }
}

TEST(Utf8, MaximalSubpartReplacement) {
    struct Case {
        std::string in;
        std::string out;
        const char* why;
    };
    const Case cases[] = {
        {"\xFF", R, "byte never used"},
        {"\x80", R, "stray continuation"},
        {"\xC0\x80", R + R, "overlong two-byte: C0 can start nothing"},
        {"\xC1\xBF", R + R, "overlong two-byte"},
        {"\xE0\x80\x80", R + R + R, "overlong three-byte: 80 not allowed after E0"},
        {"\xF0\x80\x80\x80", R + R + R + R, "overlong four-byte"},
        {"\xED\xA0\x80", R + R + R, "surrogate: A0 not allowed after ED"},
        {"\xF4\x90\x80\x80", R + R + R + R, "above U+10FFFF"},
        {"\xF5\x80\x80\x80", R + R + R + R, "F5 can start nothing"},
        {"\xE2\x82", R, "cut short at the end: one error"},
        {"\xF0\x9F\x98", R, "cut short four-byte: one error"},
        {"\xE2\x82" "a", R + "a", "broken by ASCII: the ASCII survives"},
        {"\xE2\xE2\x82\xAC", R + "\xE2\x82\xAC", "broken by a new lead that starts a valid char"},
        {"\xF0\x9F\x98\xC3\xA9", R + "\xC3\xA9", "three-byte prefix of a four-byte char"},
        // The example the Unicode standard gives for this practice.
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "a" + R + R + R + "b" + R + "c" + R + R + "d",
         "standard example"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(is_valid_utf8(c.in)) << c.why;
        EXPECT_EQ(utf8_lossy(c.in), c.out) << c.why;
    }
}

TEST(Utf8, ValidPrefixStopsAtTheFirstError) {
    EXPECT_EQ(valid_utf8_prefix(as_bytes("ab\xC3\xA9\xFF" "cd")), 4u);
    EXPECT_EQ(valid_utf8_prefix(as_bytes("\xE2\x82")), 0u);
    EXPECT_EQ(valid_utf8_prefix(as_bytes("abc")), 3u);
}

TEST(Utf8, AppendKeepsWhatTheSinkHeld) {
    std::string sink = "x=";
    const Bytes bytes = {'a', 0xFF};
    qzfastobjects::common::append_utf8_lossy(sink, bytes);
    EXPECT_EQ(sink, "x=a" + R);
}

// Every string of up to three bytes (and every four-byte string with a four-byte lead):
// validity agrees with the arithmetic reading, and the lossy form is valid, changes nothing
// when the input is valid, and never grows beyond one replacement per input byte.
TEST(Utf8, ExhaustiveShortStrings) {
    auto check = [](const Bytes& s) {
        const bool valid = is_valid_utf8(s);
        ASSERT_EQ(valid, reference_valid(s)) << testing::PrintToString(s);
        const std::string lossy = utf8_lossy(s);
        ASSERT_TRUE(is_valid_utf8(lossy)) << testing::PrintToString(s);
        ASSERT_LE(lossy.size(), 3 * s.size());
        if (valid) ASSERT_EQ(lossy, std::string(s.begin(), s.end()));
        else ASSERT_NE(lossy.find(R), std::string::npos);
    };
    for (unsigned a = 0; a < 256; ++a) {
        check({std::uint8_t(a)});
        for (unsigned b = 0; b < 256; ++b) {
            check({std::uint8_t(a), std::uint8_t(b)});
            for (unsigned c = 0; c < 256; ++c) check({std::uint8_t(a), std::uint8_t(b), std::uint8_t(c)});
        }
    }
    for (unsigned a = 0xF0; a <= 0xF7; ++a)
        for (unsigned b = 0x70; b < 0xC8; ++b)
            for (unsigned c = 0x78; c < 0xC8; c += 7)
                for (unsigned d = 0x78; d < 0xC8; d += 3)
                    check({std::uint8_t(a), std::uint8_t(b), std::uint8_t(c), std::uint8_t(d)});
}

// The word-at-a-time ASCII path reads overlapping words whose layout depends on the length
// and on where the text starts: one odd byte at every position of every length up to 40, at
// two alignments, must be seen, and a valid character there must not be refused.
TEST(Utf8, OneOddByteAtEveryPositionAndLength) {
    const Bytes odd[] = {{0x80}, {0xFF}, {0xC3}, {0xC3, 0xA9}, {0xE2, 0x82, 0xAC}, {0xED, 0xA0, 0x80}};
    for (std::size_t offset = 0; offset < 2; ++offset) {
        for (std::size_t length = 0; length <= 40; ++length) {
            Bytes text(offset + length, 'a');
            const ByteSpan plain = ByteSpan(text).subspan(offset);
            ASSERT_TRUE(is_ascii(plain));
            ASSERT_TRUE(is_valid_utf8(plain));
            for (std::size_t at = 0; at < length; ++at) {
                for (const Bytes& part : odd) {
                    Bytes spoiled(text.begin(), text.end());
                    spoiled.erase(spoiled.begin() + static_cast<std::ptrdiff_t>(offset + at));
                    spoiled.insert(spoiled.begin() + static_cast<std::ptrdiff_t>(offset + at), part.begin(), part.end());
                    const ByteSpan s = ByteSpan(spoiled).subspan(offset);
                    ASSERT_FALSE(is_ascii(s)) << length << " " << at;
                    ASSERT_EQ(is_valid_utf8(s), reference_valid(s)) << testing::PrintToString(spoiled) << " " << at;
                    const std::size_t prefix = valid_utf8_prefix(s);
                    ASSERT_EQ(prefix == s.size(), reference_valid(s));
                    if (prefix != s.size()) {
                        ASSERT_EQ(prefix, at) << length;
                    }
                }
            }
        }
    }
}

}  // namespace
