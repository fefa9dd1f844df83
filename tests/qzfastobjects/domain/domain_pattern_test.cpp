#include "qzfastobjects/domain/domain_pattern.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/qzfastobjects/domain/full_table_match.hpp"

namespace {

using namespace qzfastobjects::domain;
using qzfastobjects::domain::testing::full_table_match;

struct MatchCase {
    std::string_view pattern;
    std::string_view domain;
    bool matches;
};

TEST(DomainPattern, MatchTable) {
    const MatchCase cases[] = {
        // "*": one or more characters within a label.
        {"*.a", "x.a", true},
        {"*.a", "xy.a", true},
        {"*.a", ".a", false},
        {"*.a", "x.y.a", false},
        {"*.a", "x~y.a", false},
        {"*.a", "x@y.a", false},
        {"*", "x", true},
        {"*", "", false},
        {"a*b", "ab", false},
        {"a*b", "axxb", true},
        {"*-*", "a-b", true},
        {"*-*", "a-", false},
        // "**": any run, also empty, also across ".", "@" and "~".
        {"**.a", ".a", true},
        {"**.a", "x.y.a", true},
        {"**.a", "x~y.a", true},
        {"**.a", "@x.a", false},
        {"**", "", true},
        {"**", "x", true},
        {"**", "@", true},
        {"**", "@x.y~z", true},
        {"a**", "a", true},
        {"a**b", "a.@~b", true},
        {"**a**", "bab", true},
        {"**a**", "bbb", false},
        // "***" is "**" then "*": it needs a final character that does not break a label.
        {"***", "x", true},
        {"***", "a.b", true},
        {"***", "a.", false},
        {"***", "", false},
        {"****", "", true},
        {"****", "a.b.c", true},
        {"*****", "a.b", true},
        {"*****", "a.", false},
        // The "@" class.
        {"@*.a", "@x.a", true},
        {"@*.a", "x.a", false},
        {"@**", "@", true},
        {"@**", "@anything.at~all", true},
        {"@**", "x", false},
        {"@", "@", true},
        {"x@*", "x@y", true},  // inside a pattern "@" is a literal like any other
        // Literals: whole, case-sensitive.
        {"A.b", "a.b", false},
        {"a.b", "a.b", true},
        {"a.b", "a.bc", false},
        {"a.b", "xa.b", false},
        {"", "", true},
        {"", "a", false},
        {"a", "", false},
        // Characters are code points: one "*" per character, whatever its UTF-8 length.
        {"*.рф", "пример.рф", true},
        {"п*р.рф", "пример.рф", true},
        {"?.рф", "я.рф", false},
        {"*", "я", true},
        {"*", "😀", true},
        {"*😀", "a😀", true},
        {"x*z", "x😀z", true},
        {"Я.b", "я.b", false},
        {"é", "e\xCC\x81", false},  // no normalisation: precomposed against combining
    };
    for (const MatchCase& c : cases) {
        const DomainPattern pattern = DomainPattern::compile(c.pattern);
        EXPECT_EQ(pattern.matches(c.domain), c.matches) << "'" << c.pattern << "' against '" << c.domain << "'";
        EXPECT_EQ(full_table_match(pattern, c.domain), c.matches) << "oracle: '" << c.pattern << "'";
    }
}

TEST(DomainPattern, CompileTokens) {
    struct Case {
        std::string_view text;
        std::vector<PatternToken> tokens;
        bool at_prefix;
        bool match_all;
    };
    const Case cases[] = {
        {"", {}, false, false},
        {"*", {kStarToken}, false, false},
        {"**", {kDoubleStarToken}, false, true},
        {"***", {kDoubleStarToken, kStarToken}, false, false},
        {"****", {kDoubleStarToken, kDoubleStarToken}, false, false},
        {"@**", {U'@', kDoubleStarToken}, true, false},
        {"a*.b", {U'a', kStarToken, U'.', U'b'}, false, false},
        {"я😀", {0x44F, 0x1F600}, false, false},
        // Ill-formed UTF-8: each broken sequence is one U+FFFD, the rest reads on.
        {"a\xFF" "b", {U'a', 0xFFFD, U'b'}, false, false},
        {"\xE2\x82*", {0xFFFD, kStarToken}, false, false},
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}, false, false},  // an encoded surrogate
    };
    for (const Case& c : cases) {
        const DomainPattern pattern = DomainPattern::compile(c.text);
        EXPECT_EQ(pattern.tokens(), c.tokens) << c.text;
        EXPECT_EQ(pattern.at_prefix(), c.at_prefix) << c.text;
        EXPECT_EQ(pattern.match_all(), c.match_all) << c.text;
    }
}

TEST(DomainPattern, IllFormedDomainsReadAsReplacementCharacters) {
    // One U+FFFD per broken sequence: "*" takes it as one character, a literal U+FFFD matches it.
    EXPECT_TRUE(DomainPattern::compile("a*b").matches("a\xC3" "b"));
    EXPECT_TRUE(DomainPattern::compile("a\xEF\xBF\xBD" "b").matches("a\xF0\x9F" "b"));
    EXPECT_FALSE(DomainPattern::compile("a*b").matches("a\xFF\xFF"));
    EXPECT_TRUE(DomainPattern::compile("a**").matches("a\xFF\xFF"));
}

TEST(DomainPattern, LengthLimitCountsBytes) {
    const std::string ascii_limit(kMaxDomainBytes, 'x');
    const std::string ascii_over(kMaxDomainBytes + 1, 'x');
    std::string two_byte_limit;  // 4096 characters, 8192 bytes
    while (two_byte_limit.size() < kMaxDomainBytes) two_byte_limit += "я";
    const std::string two_byte_over = two_byte_limit + "x";  // 4097 characters, 8193 bytes

    struct Case {
        std::string_view pattern;
        const std::string& domain;
        bool matches;
    };
    const Case cases[] = {
        {"**", ascii_limit, true},
        {"**", ascii_over, false},
        {"*", ascii_limit, true},
        {"*", ascii_over, false},
        {"**", two_byte_limit, true},
        {"**", two_byte_over, false},
        {"*", two_byte_limit, true},
        {"*x", two_byte_over, false},
        {"@**", "@" + ascii_limit.substr(1), true},
        {"@**", "@" + ascii_limit, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DomainPattern::compile(c.pattern).matches(c.domain), c.matches)
            << "'" << c.pattern << "' against " << c.domain.size() << " bytes";

    // A pattern without wildcards keeps the limit too; only the exact names of a set are free of it.
    EXPECT_FALSE(DomainPattern::compile(ascii_over).matches(ascii_over));
    EXPECT_TRUE(DomainPattern::compile(ascii_limit).matches(ascii_limit));
}

TEST(DomainPattern, LongPatternsAgainstLongDomains) {
    // 100,000 characters of pattern against an 8 KB domain: a full table would take about
    // 800 MB; the answers must come out the same with two rows.
    std::string domain;
    for (int i = 0; i < 1024; ++i) domain += "abcdefg.";
    ASSERT_EQ(domain.size(), kMaxDomainBytes);

    std::string labels;  // "*." per label
    for (int i = 0; i < 1024; ++i) labels += "*.";
    EXPECT_TRUE(DomainPattern::compile(labels).matches(domain));
    EXPECT_FALSE(DomainPattern::compile(labels.substr(0, labels.size() - 1)).matches(domain));  // "*" cannot take the "."
    EXPECT_FALSE(DomainPattern::compile(labels + "*").matches(domain));

    std::string deep;  // "**a**b**c..." keeps many cells alive on every row
    while (deep.size() < 100000) deep += "**a";
    EXPECT_FALSE(DomainPattern::compile(deep).matches(domain));  // needs more "a"s than the domain has
    std::string shallow;
    for (int i = 0; i < 1024; ++i) shallow += "**a";
    EXPECT_TRUE(DomainPattern::compile(shallow + "**").matches(domain));
    EXPECT_FALSE(DomainPattern::compile(shallow + "a**").matches(domain));

    std::string double_stars(100000, '*');  // 50,000 "**" tokens
    EXPECT_TRUE(DomainPattern::compile(double_stars).matches(domain));
    EXPECT_TRUE(DomainPattern::compile(double_stars + "g.").matches(domain));
    EXPECT_FALSE(DomainPattern::compile(double_stars + "h.").matches(domain));
}

// Random patterns and domains over a small alphabet that holds every character class, checked
// against the whole table: any shortcut of the two-row matcher that changes an answer shows.
TEST(DomainPattern, AgreesWithTheFullTable) {
    const std::vector<std::string_view> pattern_pieces = {"a", "b", ".", "@", "~", "*", "**", "я", "😀"};
    const std::vector<std::string_view> domain_pieces = {"a", "b", ".", "@", "~", "я", "😀"};
    std::mt19937 rng(20261212);
    auto random_text = [&](const std::vector<std::string_view>& pieces, std::size_t max_pieces) {
        std::string text;
        const std::size_t count = std::uniform_int_distribution<std::size_t>(0, max_pieces)(rng);
        for (std::size_t i = 0; i < count; ++i)
            text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
        return text;
    };
    int matched = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string pattern_text = random_text(pattern_pieces, 7);
        const DomainPattern pattern = DomainPattern::compile(pattern_text);
        const std::string domain = random_text(domain_pieces, 9);
        const bool expected = full_table_match(pattern, domain);
        ASSERT_EQ(pattern.matches(domain), expected) << "'" << pattern_text << "' against '" << domain << "'";
        matched += expected;
    }
    EXPECT_GT(matched, 500);  // the sample reaches the matching side, not only refusals
}

}  // namespace
