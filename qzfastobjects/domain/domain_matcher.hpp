#pragma once
// Matching by pattern text with a compile cache, so that a text is compiled once however
// often it is used. The cache keeps every distinct text it has seen for the matcher's life:
// it belongs to one owner, who decides which texts reach it. Not synchronised: the owner
// serialises calls (the Python class holds it under an exclusive borrow).

#include <cstddef>
#include <string_view>

#include "qzfastobjects/domain/domain_pattern.hpp"
#include "qzfastobjects/domain/text_hash.hpp"

namespace qzfastobjects::domain {

class DomainMatcher {
public:
    // The cached compilation of `pattern`, compiled and inserted when absent. The reference
    // stays valid for the matcher's life.
    const DomainPattern& cache_compile(std::string_view pattern);

    bool match_cached(std::string_view pattern, std::string_view domain) {
        return cache_compile(pattern).matches(domain);
    }

    std::size_t cached_patterns() const { return cache_.size(); }

private:
    TextMap<DomainPattern> cache_;
};

}  // namespace qzfastobjects::domain
