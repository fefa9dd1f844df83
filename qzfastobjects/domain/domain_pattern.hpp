#pragma once
// Domain patterns: small globs of this system's own syntax (not regular expressions), compiled
// once and matched against whole domain names character by character (Unicode code points):
//   "*"   one or more characters, none of them ".", "@" or "~" (it stays within one label);
//   "**"  any run of characters, also empty, also containing ".", "@" or "~";
//   any other character matches itself, case-sensitively.
// "@" opens a separate class of names: a pattern that begins with "@" matches only domains
// that begin with "@", and every other pattern except "**" alone never matches such a domain.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qzfastobjects::domain {

// A domain longer than this many bytes (UTF-8, not characters) matches no pattern, "**" included.
inline constexpr std::size_t kMaxDomainBytes = 8192;

// One pattern element: a code point for a literal character, or one of the two wildcard
// values just above the Unicode range.
using PatternToken = std::uint32_t;
inline constexpr PatternToken kStarToken = 0x110000;        // "*"
inline constexpr PatternToken kDoubleStarToken = 0x110001;  // "**"

class DomainPattern {
public:
    // Every text compiles. "**" pairs greedily from the left: "***" is "**" then "*".
    // Bytes that are not well-formed UTF-8 read as U+FFFD, one per ill-formed sequence, in
    // patterns and domains alike.
    static DomainPattern compile(std::string_view pattern);

    // Anchored: the whole domain must match the whole pattern. The empty pattern matches only
    // the empty domain. Memory is linear in the domain whatever the pattern's length.
    bool matches(std::string_view domain) const;

    const std::vector<PatternToken>& tokens() const { return tokens_; }
    bool at_prefix() const { return at_prefix_; }  // the text begins with "@"
    bool match_all() const { return match_all_; }  // the text is exactly "**"

private:
    bool matches_characters(const char32_t* chars, std::size_t count) const;

    std::vector<PatternToken> tokens_;
    std::size_t min_characters_ = 0;  // a matching domain has at least this many characters
    bool has_wildcard_ = false;
    bool at_prefix_ = false;
    bool match_all_ = false;
};

}  // namespace qzfastobjects::domain
