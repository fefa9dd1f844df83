#pragma once
// The store edits behind Cookies.set and Cookies.set_path. Each builds new bytes and, only
// when that succeeded, assigns them to the store: a failed edit leaves the store exactly
// as it was, and no edit ever turns cookies it cannot read or write into an empty map.
//
// fdmap-form bytes (and no bytes, for a path) are edited by the fdmap editors, which copy
// every untouched entry as bytes; map-form bytes are decoded into entries, edited and
// written anew in the fdmap form.

#include <string_view>

#include "qzfastobjects/cookies/cookie_errors.hpp"
#include "qzfastobjects/cookies/cookie_path.hpp"
#include "qzfastobjects/cookies/cookie_store.hpp"
#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::cookies {

// The first string key `key` takes `value`; later entries with that key stay; a missing
// key is appended. Errors: for fdmap-form bytes, those of fdmap_ext_payload, verify_fdmap
// and FdmapEditor::apply; otherwise those of cookies_edit_entries and encode_cookies_fdmap.
Result<void, WireError> cookie_set_field(Cookies& store, std::string_view key, Value value);

// The value at `path` is set, maps being made or replaced on the way as needed. A path of
// one key is cookie_set_field. Errors: "set_path: empty path"; for no bytes or fdmap-form
// bytes, those of fdmap_set_path; otherwise those of cookies_set_path_entries.
Result<void, WireError> cookie_set_path(Cookies& store, CookiePath path, Value value);

// The edit through entries that every writer of that kind follows: the entries of the
// store (cookies_edit_entries), cookies_get_or_insert_map for each key but the last,
// cookies_insert for the last, encode_cookies_fdmap. The new store, or the first error.
// `path` is not empty.
Result<Cookies, WireError> cookies_set_path_entries(const Cookies& store, CookiePath path, Value value);

}  // namespace qzfastobjects::cookies
