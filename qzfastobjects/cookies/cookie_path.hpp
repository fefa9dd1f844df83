#pragma once
// Reading the value at a key path of cookie bytes, walked in the raw bytes level by level:
// each level is an fdmap extension value or a plain MessagePack map, and only the leaf is
// decoded.

#include <optional>
#include <span>
#include <string_view>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::cookies {

// String keys from the top-level map down; each level takes the first equal string key.
using CookiePath = std::span<const std::string_view>;

// The decoded value at `path` (one key or more), or none. Never an error: empty or damaged
// bytes, a missing key, a value on the way that is no map, and a leaf that does not decode
// all read as absent.
std::optional<serialization::Value> cookie_path_bytes(common::ByteSpan bytes, CookiePath path);

}  // namespace qzfastobjects::cookies
