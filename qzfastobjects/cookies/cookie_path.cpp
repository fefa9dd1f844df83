/*
 * Walks a key path through cookie bytes one map level at a time, looking up each key and building
 * a new view over the bytes of the value it finds.
 */
#include "qzfastobjects/cookies/cookie_path.hpp"

#include "qzfastobjects/cookies/leaf_value.hpp"
#include "qzfastobjects/typed/dict_view.hpp"

namespace qzfastobjects::cookies {

std::optional<serialization::Value> cookie_path_bytes(common::ByteSpan bytes, CookiePath path) {
    if (bytes.empty() || path.empty()) return std::nullopt;
    auto view = typed::dict_view_from_bytes(bytes);
    for (std::size_t i = 0;; ++i) {
        if (!view) return std::nullopt;
        const auto found = typed::dict_view_lookup(*view, path[i]);
        // A lookup error and a missing key both end the walk as absent.
        if (!found || !*found) return std::nullopt;
        if (i + 1 == path.size()) {
            auto leaf = decode_leaf(**found);
            return leaf ? std::optional(std::move(leaf).value()) : std::nullopt;
        }
        view = typed::dict_view_from_bytes(**found);
    }
}

}  // namespace qzfastobjects::cookies
