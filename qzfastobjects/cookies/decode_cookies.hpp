#pragma once
// The two byte forms of cookies and the whole-map readers. Non-empty cookie bytes are one
// MessagePack value filling them: an fdmap extension value (type 30), which everything the
// system writes is, or a plain MessagePack map, which peers may send and which keeps its
// form until the first edit.
//
// Damage is read three ways, kept apart on purpose: the ingress check and decode_cookies
// report it; whole-map listings (cookies_entries, Cookies::view) read it as no cookies;
// path readers (cookie_path_bytes) read it as an absent value.

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/cookies/cookie_errors.hpp"
#include "qzfastobjects/cookies/cookie_store.hpp"
#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::cookies {

using serialization::Map;

// The check of a received frame's cookie slice, building no values. The fdmap form is
// validated whole (nested fdmaps included); the map form on its structure alone, so its
// texts may still fail a later reader. Errors: "cookies must be a map" (empty, or another
// kind of value); for an extension: Truncated when cut, "fdmap msgpack value" (malformed,
// or bytes left over), "not an fdmap ext", then validate_fdmap's own; for a map: "bad
// msgpack payload", "trailing cookie bytes".
Result<void, WireError> decode_cookies_exact(ByteSpan slice);

// The entry list of cookie bytes, in byte order, duplicates kept. Errors: for the fdmap
// form, those of fdmap_ext_payload and decode_fdmap_entries; otherwise (empty bytes
// included) "bad msgpack payload" for anything the decoder refuses, a cut value too, and
// "cookies must be a map" for another kind of value.
Result<Map, WireError> decode_cookies(ByteSpan bytes);

// The reader of whole-map consumers: bytes that do not decode read as an empty list.
Map cookies_entries(const Cookies& store);

// The entries an edit starts from: empty for no bytes, otherwise decode_cookies with its
// errors, so that an edit never starts from an empty map in place of bytes it could not
// read.
Result<Map, WireError> cookies_edit_entries(const Cookies& store);

}  // namespace qzfastobjects::cookies
