// Domain pattern compilation and matching over arbitrary bytes. The input is a pattern, a
// zero byte and a domain (without a zero byte, the pattern is also matched against itself).
// The two-row matcher must agree with the whole table wherever that table is small; the
// cached road and the exact-and-wildcard set must agree with the direct match; a domain over
// the byte limit matches nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "qzfastobjects/domain/classify.hpp"
#include "qzfastobjects/domain/domain_matcher.hpp"
#include "qzfastobjects/domain/domain_pattern.hpp"
#include "qzfastobjects/domain/domain_sets.hpp"
#include "tests/qzfastobjects/domain/full_table_match.hpp"

using namespace qzfastobjects::domain;
using qzfastobjects::domain::testing::full_table_match;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// The whole table costs one bit per cell and time per cell; keep each run quick.
constexpr std::size_t kOracleCells = 1u << 20;

void check_pair(std::string_view pattern_text, std::string_view domain) {
    const DomainPattern pattern = DomainPattern::compile(pattern_text);
    check(pattern.tokens().size() <= pattern_text.size());
    check(pattern.at_prefix() == pattern_text.starts_with('@'));
    const bool matched = pattern.matches(domain);

    if ((pattern.tokens().size() + 1) * (domain.size() + 1) <= kOracleCells)
        check(matched == full_table_match(pattern, domain));

    DomainMatcher matcher;
    check(matcher.match_cached(pattern_text, domain) == matched);
    check(matcher.match_cached(pattern_text, domain) == matched && matcher.cached_patterns() == 1);

    const std::string_view texts[] = {pattern_text};
    const bool in_set = match_any_compiled(build_domain_matcher_list(texts), domain);
    check(in_set == (is_wildcard_pattern(pattern_text) ? matched : pattern_text == domain));

    std::string too_long(domain);
    too_long.resize(kMaxDomainBytes + 1, 'a');
    check(!pattern.matches(too_long));

    (void)is_sys_domain(domain);
    (void)is_core_domain(domain);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    if (split == std::string_view::npos) {
        check_pair(input, input);
        check_pair(input, "");
    } else {
        check_pair(input.substr(0, split), input.substr(split + 1));
    }
    return 0;
}
