/*
 * Lists each string key once, in the order it first occurs, by walking the store's map view and
 * skipping any key the `seen` set already holds.
 */
#include "qzfastobjects/cookies/cookie_keys.hpp"

#include <unordered_set>

namespace qzfastobjects::cookies {

std::vector<std::string_view> cookie_keys(const Cookies& store) {
    std::vector<std::string_view> keys;
    std::unordered_set<std::string_view> seen;
    typed::DictViewIter iter = typed::dict_view_iter(store.view());
    while (const auto key = typed::dict_view_next_key(iter))
        if (seen.insert(*key).second) keys.push_back(*key);
    return keys;
}

}  // namespace qzfastobjects::cookies
