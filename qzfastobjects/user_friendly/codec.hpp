#pragma once
// Byte strings as short letters-and-digits text, and back. A byte string is read as one
// unsigned big-endian integer, written in base 62 with the alphabet A-Z a-z 0-9 ("A" is 0).
// Text holding a hyphen anywhere is read as decimal instead, so people can type a value in
// digit groups ("2-5-5"). Leading zero bytes do not survive a round trip; zero is "A" and
// reads back as the empty byte string.

#include <string>
#include <string_view>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/user_friendly/user_friendly_error.hpp"

namespace qzfastobjects::user_friendly {

using common::Bytes;
using common::ByteSpan;
using common::Result;

// The base-62 digits in value order.
inline constexpr std::string_view kFullAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Never empty, never fails, no length limit.
std::string encode_full(ByteSpan data);

// `text` is UTF-8; fails on the first byte outside the chosen alphabet (hyphens aside).
Result<Bytes, UserFriendlyError> decode(std::string_view text);

}  // namespace qzfastobjects::user_friendly
