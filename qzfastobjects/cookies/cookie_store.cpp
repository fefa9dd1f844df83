/*
 * Builds the cookie store, its whole-map view and its single-field read over the shared byte
 * buffer.
 */
#include "qzfastobjects/cookies/cookie_store.hpp"

#include <utility>

#include "qzfastobjects/cookies/leaf_value.hpp"

namespace qzfastobjects::cookies {

Cookies::Cookies(Bytes bytes) : bytes_(std::move(bytes)) {}

Cookies Cookies::copy_of(ByteSpan bytes) {
    Cookies store;
    store.bytes_ = common::SharedBytes::copy_of(bytes);
    return store;
}

typed::DictView Cookies::view() const {
    if (auto view = typed::dict_view_new(bytes())) return *view;
    // Bytes that form no view fall back to a view over no bytes, which is the empty map.
    return typed::dict_view_new({}).value();
}

Result<std::optional<Value>, WireError> Cookies::field(std::string_view key) const {
    // No bytes mean no cookies, not damage, so no view is built for them.
    if (empty()) return std::optional<Value>();
    const typed::DictView view = QZ_TRY(typed::dict_view_from_bytes(bytes()));
    const std::optional<ByteSpan> found = QZ_TRY(typed::dict_view_lookup(view, key));
    if (!found) return std::optional<Value>();
    return std::optional<Value>(QZ_TRY(decode_leaf(*found)));
}

}  // namespace qzfastobjects::cookies
