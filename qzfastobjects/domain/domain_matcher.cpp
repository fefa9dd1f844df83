/*
 * Looks a pattern text up in the cache and compiles and stores it only on a miss, so repeated
 * texts reuse one compilation.
 */
#include "qzfastobjects/domain/domain_matcher.hpp"

#include <string>

namespace qzfastobjects::domain {

const DomainPattern& DomainMatcher::cache_compile(std::string_view pattern) {
    if (auto found = cache_.find(pattern); found != cache_.end()) return found->second;
    return cache_.emplace(std::string(pattern), DomainPattern::compile(pattern)).first->second;
}

}  // namespace qzfastobjects::domain
