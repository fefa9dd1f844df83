#pragma once
// UTF-8 checking and lossy decoding for byte strings that arrive from the wire and must be
// shown as text (command texts, names, keys). Validity follows the Unicode definition:
// no overlong forms, no surrogates (U+D800..U+DFFF), nothing above U+10FFFF.

#include <cstddef>
#include <string>
#include <string_view>

#include "qzfastobjects/common/bytes.hpp"

namespace qzfastobjects::common {

// True when `bytes` is well-formed UTF-8 throughout (the empty string included).
bool is_valid_utf8(ByteSpan bytes);
inline bool is_valid_utf8(std::string_view text) { return is_valid_utf8(as_bytes(text)); }

// Length of the longest prefix of `bytes` that is well-formed UTF-8; equals bytes.size()
// exactly when the whole string is valid.
std::size_t valid_utf8_prefix(ByteSpan bytes);

// Decodes `bytes` as UTF-8, replacing each ill-formed part by U+FFFD. The replacement follows
// the "maximal subpart" practice of the Unicode standard (the one WHATWG encoders and most
// languages use): a sequence cut short or broken by an unexpected byte counts as one error
// covering the bytes that could still have started a valid character, and the byte that broke
// it is examined afresh. The result is always valid UTF-8; valid input comes back unchanged.
std::string utf8_lossy(ByteSpan bytes);
inline std::string utf8_lossy(std::string_view text) { return utf8_lossy(as_bytes(text)); }

// Appending form of utf8_lossy, for callers that build a larger text.
void append_utf8_lossy(std::string& out, ByteSpan bytes);

}  // namespace qzfastobjects::common
