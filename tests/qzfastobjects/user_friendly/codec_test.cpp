/*
 * Tests the user-friendly codec, which writes bytes as a big-endian number in base 62 over
 * kFullAlphabet and reads text back into minimal bytes. Encoding is checked against fixed examples
 * and an independent long-division reference. Decoding is checked against examples and per-byte
 * error reports, and round trips lose only leading zero bytes. As the examples show, a text
 * containing a hyphen is read as decimal digits with its hyphens ignored. Any other text is read
 * as base 62.
 */
#include "qzfastobjects/user_friendly/codec.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace qzfastobjects::user_friendly {
namespace {

Bytes bytes_of(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// Each byte keeps the low 8 bits of one 64-bit draw, so a fixed seed gives the same data on every
// run.
Bytes random_bytes(std::mt19937_64& rng, std::size_t size) {
    Bytes out(size);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

// An empty or all-zero input gives empty bytes, the minimal form of zero that the codec itself
// produces.
Bytes without_leading_zeros(Bytes data) {
    std::size_t first = 0;
    while (first < data.size() && data[first] == 0) ++first;
    return Bytes(data.begin() + static_cast<std::ptrdiff_t>(first), data.end());
}

// Digit-by-digit long division, independent of GMP, to check the digit mapping.
std::string schoolbook_encode(Bytes n) {
    std::string reversed;
    // Each pass divides the big-endian number in n by 62 in place and keeps the remainder as the
    // next least significant digit. Stripping zeros after each pass ends the loop once the
    // quotient reaches zero.
    for (n = without_leading_zeros(n); !n.empty(); n = without_leading_zeros(n)) {
        unsigned remainder = 0;
        for (auto& b : n) {
            // acc is at most 61 * 256 + 255 = 15871, so it fits easily and each quotient byte acc
            // / 62 stays at or below 255.
            const unsigned acc = remainder * 256 + b;
            b = static_cast<std::uint8_t>(acc / 62);
            remainder = acc % 62;
        }
        // Digits are produced least significant first, which is why the string is reversed before
        // returning.
        reversed.push_back(kFullAlphabet[remainder]);
    }
    // Zero, whether empty or all zero bytes, encodes as the single digit for value 0, matching
    // encode_full on empty input.
    if (reversed.empty()) return "A";
    return std::string(reversed.rbegin(), reversed.rend());
}

// Traces of the examples: 0xFF = 255 = 4 * 62 + 7, which gives digits 4 and 7, "EH". 0x0100 = 256
// = 4 * 62 + 8, which gives "EI". 62 gives "BA". Cases 25 to 62 pin the digit order as A-Z, then
// a-z, then 0-9.
TEST(UserFriendlyEncode, Examples) {
    const struct {
        Bytes in;
        const char* text;
    } cases[] = {
        {{}, "A"},
        {bytes_of({0x00}), "A"},
        {bytes_of({0x00, 0x00, 0x00}), "A"},
        {bytes_of({0x01}), "B"},
        {bytes_of({0xFF}), "EH"},
        {bytes_of({0x00, 0xFF}), "EH"},
        {bytes_of({0x01, 0x00}), "EI"},
        {bytes_of({'a', 'b', 'c'}), "awSX"},
        {bytes_of({25}), "Z"},
        {bytes_of({26}), "a"},
        {bytes_of({51}), "z"},
        {bytes_of({52}), "0"},
        {bytes_of({61}), "9"},
        {bytes_of({62}), "BA"},
    };
    for (const auto& c : cases) EXPECT_EQ(encode_full(c.in), c.text);
}

// Every length from 0 to 299 is compared, and ASSERT stops at the first mismatch and reports its
// size.
TEST(UserFriendlyEncode, MatchesDigitByDigitDivision) {
    std::mt19937_64 rng(7);
    for (std::size_t size = 0; size < 300; ++size) {
        const Bytes data = random_bytes(rng, size);
        ASSERT_EQ(encode_full(data), schoolbook_encode(data)) << "size " << size;
    }
}

// Without a hyphen "10" is base 62: 53 * 62 + 52 = 3338 = 0x0D0A. With one, "1-0" is decimal ten.
// Empty, all-'A' and all-hyphen texts all give empty bytes.
TEST(UserFriendlyDecode, Examples) {
    const struct {
        const char* text;
        Bytes out;
    } cases[] = {
        {"A", {}},
        {"", {}},
        {"---", {}},
        {"AAAA", {}},
        {"B", bytes_of({0x01})},
        {"EH", bytes_of({0xFF})},
        {"AAEH", bytes_of({0xFF})},
        {"EI", bytes_of({0x01, 0x00})},
        {"awSX", bytes_of({'a', 'b', 'c'})},
        {"2-5-5", bytes_of({0xFF})},
        {"255-", bytes_of({0xFF})},
        {"-0-0-0", {}},
        {"1-0", bytes_of({0x0A})},
        {"10", bytes_of({0x0D, 0x0A})},
        {"65-536", bytes_of({0x01, 0x00, 0x00})},
    };
    for (const auto& c : cases) {
        auto result = decode(c.text);
        ASSERT_TRUE(result.has_value()) << c.text;
        EXPECT_EQ(*result, c.out) << c.text;
    }
}

// The mode is chosen from the whole text: "A-1" fails at 'A' even though 'A' comes before the
// hyphen. In "1-2a!" the 'a' fails, although it would be valid in base 62. Only the first bad byte
// is reported, and the message escapes quotes, backslashes and control bytes.
TEST(UserFriendlyDecode, RejectsTheFirstByteOutsideTheAlphabet) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        std::uint8_t byte;
        std::string message;
    } cases[] = {
        {"A-1", 'A', "invalid userFriendly char 'A'"},
        {"a!", '!', "invalid userFriendly char '!'"},
        {"1-2a!", 'a', "invalid userFriendly char 'a'"},
        {"AB C", ' ', "invalid userFriendly char ' '"},
        {"caf\xC3\xA9", 0xC3, "invalid userFriendly char '\xC3\x83'"},  // é reported by its first byte, Ã
        {"\xFF", 0xFF, "invalid userFriendly char '\xC3\xBF'"},
        {"x'", '\'', "invalid userFriendly char '\\''"},
        {"\\", '\\', "invalid userFriendly char '\\\\'"},
        {"\"", '"', "invalid userFriendly char '\"'"},
        {"A\n", '\n', "invalid userFriendly char '\\n'"},
        {"\r", '\r', "invalid userFriendly char '\\r'"},
        {"\t", '\t', "invalid userFriendly char '\\t'"},
        {"A\0B"s, 0x00, "invalid userFriendly char '\\0'"},
        {"\x01", 0x01, "invalid userFriendly char '\\u{1}'"},
        {"\x1B", 0x1B, "invalid userFriendly char '\\u{1b}'"},
        {"\x7F", 0x7F, "invalid userFriendly char '\\u{7f}'"},
        {"\x85", 0x85, "invalid userFriendly char '\\u{85}'"},
        {"\xA0", 0xA0, "invalid userFriendly char '\\u{a0}'"},
        {"\xA1", 0xA1, "invalid userFriendly char '\xC2\xA1'"},
        {"\xAD", 0xAD, "invalid userFriendly char '\\u{ad}'"},
        {"+", '+', "invalid userFriendly char '+'"},
    };
    for (const auto& c : cases) {
        auto result = decode(c.text);
        // ASSERT keeps error() from being called on a successful result.
        ASSERT_FALSE(result.has_value()) << c.message;
        EXPECT_EQ(result.error(), UserFriendlyError::invalid_char(c.byte)) << c.message;
        EXPECT_EQ(result.error().message(), c.message);
    }
}

// With no leading 'A', the 100000-digit text is already the canonical encoding, so it must come
// back unchanged. The bad last character then checks that the scan still reports a byte at the
// very end.
TEST(UserFriendlyDecode, LongTextAndAnErrorAtItsEnd) {
    std::string text(100000, '9');
    auto ok = decode(text);
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(encode_full(*ok), text);

    text.back() = '.';
    auto bad = decode(text);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().message(), "invalid userFriendly char '.'");
}

TEST(UserFriendlyRoundTrip, RandomInputsUpTo64KiB) {
    std::mt19937_64 rng(2024);
    std::vector<std::size_t> sizes = {0, 1, 2, 3, 7, 8, 31, 32, 33, 255, 1000, 4096, 65535, 65536};
    for (int i = 0; i < 40; ++i) sizes.push_back(rng() % 65537);
    for (std::size_t size : sizes) {
        Bytes data = random_bytes(rng, size);
        // Zeroing the first byte for sizes divisible by 3 makes the round trip drop it, so the
        // expected value is stripped the same way.
        if (!data.empty() && size % 3 == 0) data[0] = 0;  // leading zeros are dropped on the way
        const std::string text = encode_full(data);
        ASSERT_FALSE(text.empty());
        // Every output character must come from the full alphabet.
        ASSERT_EQ(text.find_first_not_of(kFullAlphabet), std::string::npos);
        auto back = decode(text);
        ASSERT_TRUE(back.has_value());
        ASSERT_EQ(*back, without_leading_zeros(data)) << "size " << size;
    }
}

// The three-digit groups are only separators. The decimal value is read across them, and 2^64 - 1
// comes back as exactly eight 0xFF bytes.
TEST(UserFriendlyRoundTrip, HyphenatedDecimalOfTheSameNumber) {
    // 2^64 - 1 = 18446744073709551615
    auto result = decode("18-446-744-073-709-551-615");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, Bytes(8, 0xFF));
}

}  // namespace
}  // namespace qzfastobjects::user_friendly
