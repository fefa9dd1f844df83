#include "qzfastobjects/domain/domain_sets.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qzfastobjects/domain/domain_matcher.hpp"

namespace {

using namespace qzfastobjects::domain;

TEST(DomainNameSet, ExactNamesFirstThenPatternsInOrder) {
    const std::vector<std::string_view> texts = {"a.b", "*.b", "@**"};
    const DomainNameSet set = build_domain_matcher_list(texts);
    EXPECT_EQ(set.exact.size(), 1u);
    EXPECT_EQ(set.patterns.size(), 2u);

    const std::string long_exact(kMaxDomainBytes + 100, 'q');
    const std::vector<std::string_view> with_long = {long_exact, "**"};
    const DomainNameSet long_set = build_domain_matcher_list(with_long);

    struct Case {
        const DomainNameSet& set;
        std::string_view domain;
        bool matches;
    };
    const Case cases[] = {
        {set, "a.b", true},   // exact
        {set, "c.b", true},   // "*.b"
        {set, "b", false},    // neither
        {set, "x.c.b", false},
        {set, "@", true},     // "@**"
        {set, "A.b", true},   // "*.b": "A" is a character like any other
        {long_set, long_exact, true},  // exact names have no length limit
        {long_set, long_exact + "q", false},  // and "**" stops at the limit
        {long_set, "anything", true},
    };
    for (const Case& c : cases) EXPECT_EQ(match_any_compiled(c.set, c.domain), c.matches) << c.domain.substr(0, 40);

    EXPECT_FALSE(match_any_compiled(DomainNameSet{}, ""));
}

TEST(DomainValueMap, ExactBeforePatternsAndFirstPatternWins) {
    const std::vector<std::pair<std::string_view, std::int64_t>> entries = {
        {"**", 1}, {"*.b", 2}, {"a.b", 3}, {"x.y", INT64_MIN}, {"x.y", INT64_MAX}};
    const DomainValueMap map = build_domain_matcher_dict(entries);

    struct Case {
        std::string_view domain;
        std::optional<std::int64_t> value;
    };
    const Case cases[] = {
        {"a.b", 3},          // the exact name, though two patterns before it match too
        {"c.b", 1},          // "**" comes before "*.b"
        {"x.y", INT64_MAX},  // a later equal name replaces the earlier value, as in a dict
    };
    for (const Case& c : cases) EXPECT_EQ(domain_matcher_dict_lookup(map, c.domain), c.value) << c.domain;

    const std::vector<std::pair<std::string_view, std::int64_t>> narrow = {{"*.b", 1}, {"a.b", 2}};
    const DomainValueMap narrow_map = build_domain_matcher_dict(narrow);
    EXPECT_EQ(domain_matcher_dict_lookup(narrow_map, "a.b"), 2);
    EXPECT_EQ(domain_matcher_dict_lookup(narrow_map, "c.b"), 1);
    EXPECT_EQ(domain_matcher_dict_lookup(narrow_map, "b"), std::nullopt);
    EXPECT_EQ(domain_matcher_dict_lookup(DomainValueMap{}, "b"), std::nullopt);
}

TEST(DomainMatcher, CompilesEachTextOnce) {
    DomainMatcher matcher;
    const DomainPattern& first = matcher.cache_compile("*.b");
    EXPECT_TRUE(matcher.match_cached("*.b", "a.b"));
    EXPECT_FALSE(matcher.match_cached("*.b", "b"));
    EXPECT_EQ(matcher.cached_patterns(), 1u);
    // Entries stay where they are while the cache grows.
    for (int i = 0; i < 1000; ++i) matcher.cache_compile("p" + std::to_string(i) + "*");
    EXPECT_EQ(&matcher.cache_compile("*.b"), &first);
    EXPECT_EQ(matcher.cached_patterns(), 1001u);
    // Texts are keys byte for byte: equal texts share an entry, different ones do not.
    EXPECT_TRUE(matcher.match_cached(std::string("*.") + "b", "c.b"));
    EXPECT_TRUE(matcher.match_cached("*.b*", "c.bx"));
    EXPECT_EQ(matcher.cached_patterns(), 1002u);
}

}  // namespace
