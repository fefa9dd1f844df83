#pragma once
// How cookie readers turn the bytes of one value into a Value: text as Str, the extension
// codes the decoder reads as byte strings as Bin, the value filling its bytes exactly.

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/cookies/cookie_errors.hpp"
#include "qzfastobjects/serialization/decoder.hpp"

namespace qzfastobjects::cookies {

// Any decoder fault, bytes left over included: "bad msgpack payload" (a cut value too).
inline Result<serialization::Value, WireError> decode_leaf(common::ByteSpan bytes) {
    auto value = serialization::decode_value_exact(bytes, false);
    if (!value) return Unexpected(WireError::invalid(kBadPayloadReason));
    return std::move(value).value();
}

}  // namespace qzfastobjects::cookies
