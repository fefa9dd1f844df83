#pragma once
// Sets of domain names given as a mix of exact names and wildcard patterns: an exact name is
// found by hash before any pattern is tried, then the patterns are tried in their order.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "qzfastobjects/domain/domain_pattern.hpp"
#include "qzfastobjects/domain/text_hash.hpp"

namespace qzfastobjects::domain {

// A text with a "*" is a wildcard pattern; any other text is an exact name.
inline bool is_wildcard_pattern(std::string_view text) { return text.find('*') != std::string_view::npos; }

// Does a domain belong to any of a list of names and patterns.
struct DomainNameSet {
    TextSet exact;
    std::vector<DomainPattern> patterns;  // in the order given

    void add(std::string_view text);
};

// Which value the first matching entry of a list of (name or pattern, value) gives a domain.
struct DomainValueMap {
    TextMap<std::int64_t> exact;
    std::vector<std::pair<DomainPattern, std::int64_t>> patterns;  // in the order given

    // A later exact name replaces the value of an equal earlier one, as in a dict.
    void add(std::string_view text, std::int64_t value);
};

DomainNameSet build_domain_matcher_list(std::span<const std::string_view> texts);
DomainValueMap build_domain_matcher_dict(std::span<const std::pair<std::string_view, std::int64_t>> entries);

// An exact name equal to the domain (no length limit), else the first pattern that matches
// (domains over kMaxDomainBytes match none).
bool match_any_compiled(const DomainNameSet& set, std::string_view domain);
std::optional<std::int64_t> domain_matcher_dict_lookup(const DomainValueMap& map, std::string_view domain);

}  // namespace qzfastobjects::domain
