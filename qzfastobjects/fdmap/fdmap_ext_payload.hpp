#pragma once
// The payload of bytes that hold exactly one fdmap extension value.

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/fdmap/fdmap_error.hpp"

namespace qzfastobjects::fdmap {

// A slice of `bytes`; the payload itself is not checked. Bytes that are no single
// MessagePack value, or have bytes left after it: "fdmap msgpack value" (Truncated when cut
// short); a value of another kind: "not an fdmap ext".
Result<common::ByteSpan, WireError> fdmap_ext_payload(common::ByteSpan bytes);

}  // namespace qzfastobjects::fdmap
