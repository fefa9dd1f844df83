/*
 * Sets a field or a nested path in a Cookies store and replaces the store with the re-encoded
 * result. A store whose first byte is a MessagePack extension marker is edited as an fdmap. Other
 * stores are read into a Map, walked level by level and written back with encode_cookies_fdmap.
 * The store is assigned only after an edit succeeds, so a failure leaves it as it was.
 */
#include "qzfastobjects/cookies/cookie_edits.hpp"

#include <string>
#include <utility>

#include "qzfastobjects/cookies/cookie_entries.hpp"
#include "qzfastobjects/cookies/decode_cookies.hpp"
#include "qzfastobjects/fdmap/fdmap_editor.hpp"
#include "qzfastobjects/fdmap/fdmap_ext_payload.hpp"
#include "qzfastobjects/fdmap/set_path.hpp"
#include "qzfastobjects/fdmap/verified_fdmap.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

namespace qzfastobjects::cookies {
namespace {

bool fdmap_form(const Cookies& store) {
    // The emptiness test comes first so that bytes()[0] is read only when a byte exists.
    return !store.empty() && serialization::wire::is_ext_marker(store.bytes()[0]);
}

// The editor borrows the store's bytes, which the store keeps alive until it is assigned.
Result<Cookies, WireError> set_fdmap_field(const Cookies& store, std::string_view key, Value value) {
    const ByteSpan payload = QZ_TRY(fdmap::fdmap_ext_payload(store.bytes()));
    fdmap::FdmapEditor editor(QZ_TRY(fdmap::verify_fdmap(payload)));
    editor.set(std::string(key), std::move(value));
    return Cookies(QZ_TRY(std::move(editor).apply()));
}

}  // namespace

Result<Cookies, WireError> cookies_set_path_entries(const Cookies& store, CookiePath path, Value value) {
    Map entries = QZ_TRY(cookies_edit_entries(store));
    Map* level = &entries;
    // Every key but the last names a map to descend into, fetched or created by
    // cookies_get_or_insert_map. For a path {a, b, c}, a and b are levels and c takes the value.
    for (std::string_view key : path.first(path.size() - 1)) level = QZ_TRY(cookies_get_or_insert_map(*level, key));
    cookies_insert(*level, path.back(), std::move(value));
    return encode_cookies_fdmap(std::move(entries));
}

Result<void, WireError> cookie_set_field(Cookies& store, std::string_view key, Value value) {
    if (fdmap_form(store)) {
        store = QZ_TRY(set_fdmap_field(store, key, std::move(value)));
        return {};
    }
    const std::string_view path[] = {key};
    store = QZ_TRY(cookies_set_path_entries(store, path, std::move(value)));
    return {};
}

Result<void, WireError> cookie_set_path(Cookies& store, CookiePath path, Value value) {
    if (path.empty()) return Unexpected(WireError::invalid(kEmptyPathReason));
    if (path.size() == 1) return cookie_set_field(store, path[0], std::move(value));
    // An empty store takes the fdmap route, as a store already in that form does.
    if (store.empty() || fdmap_form(store)) {
        store = Cookies(QZ_TRY(fdmap::fdmap_set_path(store.bytes(), path, value)));
        return {};
    }
    store = QZ_TRY(cookies_set_path_entries(store, path, std::move(value)));
    return {};
}

}  // namespace qzfastobjects::cookies
