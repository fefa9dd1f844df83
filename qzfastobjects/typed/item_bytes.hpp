#pragma once
// The item types the str/bin writers take, all seen as bytes.

#include <string>

#include "qzfastobjects/common/bytes.hpp"

namespace qzfastobjects::typed {

inline common::ByteSpan item_bytes(common::ByteSpan item) { return item; }
inline common::ByteSpan item_bytes(const common::Bytes& item) { return item; }
inline common::ByteSpan item_bytes(const std::string& item) { return common::as_bytes(item); }

}  // namespace qzfastobjects::typed
