#pragma once
// The entry-list operations every writer builds new cookie bytes from: a list of (key,
// value) pairs exactly as a decoded map holds them, duplicates and non-string keys kept in
// their places. Only string keys are matched by name, byte for byte, the first match
// winning.

#include <string_view>

#include "qzfastobjects/cookies/cookie_errors.hpp"
#include "qzfastobjects/cookies/cookie_store.hpp"
#include "qzfastobjects/fdmap/fdmap_writer.hpp"
#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::cookies {

using serialization::Map;

// The first pair whose key is the string `key` takes `value` (later pairs with that key
// stay as they are); without one, the pair is appended.
void cookies_insert(Map& entries, std::string_view key, Value value);

// The entry list of the map under the first string key `key`, to edit in place; valid
// until `entries` itself changes. A plain map is edited as it is; an embedded fdmap is
// decoded into its entries, so a write under it keeps its other fields (a damaged one is
// refused with decode_fdmap_entries' error and `entries` is left as it was); any other
// value is replaced by an empty map; a missing key is appended with an empty map.
Result<Map*, WireError> cookies_get_or_insert_map(Map& entries, std::string_view key);

// A new store holding the entries, in order, as one fdmap extension value; an empty list
// gives the empty store. What it writes passes the ingress check (decode_cookies_exact):
// entries taken from map-form bytes may carry embedded fdmaps that nothing has checked,
// and cookies a peer would refuse are not written. Errors (then nothing is made and the
// caller keeps its store): "fdmap msgpack value" for a value the encoder refuses (one
// nested deeper than it writes), TooLarge for a payload of 2^32 bytes or more, and the
// validator's own for a damaged embedded fdmap.
Result<Cookies, WireError> encode_cookies_fdmap(Map entries);

// A new store holding entries already encoded back to back (each key and each value one
// whole MessagePack value), in order, as one fdmap extension value; no entries give the
// empty store. This is how cookies built from the caller's own values are written (the
// binding encodes a Python dict straight from its objects): the bytes are those of
// encode_cookies_fdmap for the same entries, and nothing is checked again, since they come
// from the encoder and not from a peer. Error: TooLarge for a payload of 2^32 bytes or more.
Result<Cookies, WireError> encode_cookies_encoded(const fdmap::FdmapEncodedEntries& entries);

}  // namespace qzfastobjects::cookies
