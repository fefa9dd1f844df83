#pragma once
// Hashing for the text-keyed tables of this area, transparent so that a lookup by
// std::string_view needs no std::string. Unseeded: the keys are the application's own
// patterns and names; only lookups come from the network.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace qzfastobjects::domain {

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

template <class V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

}  // namespace qzfastobjects::domain
