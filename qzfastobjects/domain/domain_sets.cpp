/*
 * Builds domain sets and value maps by sending each text either to an exact-name table or to a
 * list of compiled patterns, as is_wildcard_pattern decides. Lookups try the exact table first and
 * then the patterns in insertion order, returning on the first match.
 */
#include "qzfastobjects/domain/domain_sets.hpp"

#include <string>

namespace qzfastobjects::domain {

void DomainNameSet::add(std::string_view text) {
    if (is_wildcard_pattern(text))
        patterns.push_back(DomainPattern::compile(text));
    else
        exact.emplace(text);
}

void DomainValueMap::add(std::string_view text, std::int64_t value) {
    if (is_wildcard_pattern(text))
        patterns.emplace_back(DomainPattern::compile(text), value);
    else
        exact.insert_or_assign(std::string(text), value);
}

DomainNameSet build_domain_matcher_list(std::span<const std::string_view> texts) {
    DomainNameSet set;
    for (std::string_view text : texts) set.add(text);
    return set;
}

DomainValueMap build_domain_matcher_dict(std::span<const std::pair<std::string_view, std::int64_t>> entries) {
    DomainValueMap map;
    for (const auto& [text, value] : entries) map.add(text, value);
    return map;
}

bool match_any_compiled(const DomainNameSet& set, std::string_view domain) {
    // The empty check skips hashing the domain when there are no exact names.
    if (!set.exact.empty() && set.exact.contains(domain)) return true;
    for (const DomainPattern& pattern : set.patterns)
        if (pattern.matches(domain)) return true;
    return false;
}

std::optional<std::int64_t> domain_matcher_dict_lookup(const DomainValueMap& map, std::string_view domain) {
    if (!map.exact.empty())
        if (auto found = map.exact.find(domain); found != map.exact.end()) return found->second;
    for (const auto& [pattern, value] : map.patterns)
        if (pattern.matches(domain)) return value;
    return std::nullopt;
}

}  // namespace qzfastobjects::domain
