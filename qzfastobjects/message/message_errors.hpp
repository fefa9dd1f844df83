#pragma once
// The reasons the message parsers and writers give; they reach Python verbatim after
// "invalid wire data: ".

#include <string_view>

#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/wire_error.hpp"

namespace qzfastobjects::message {

using common::Result;
using common::Unexpected;
using common::WireError;

// A whole-buffer parse found bytes after the frame's end (modes none and declared).
inline constexpr std::string_view kTrailingBytes = "Trailing bytes";
inline constexpr std::string_view kUrlNotUtf8 = "invalid utf-8 in url";
// The URL parser's own reason is not kept: a frame either carries a URL or it does not.
inline constexpr std::string_view kBadUrl = "invalid url";
inline constexpr std::string_view kCommandNotUtf8 = "invalid utf-8 in command";
inline constexpr std::string_view kStreamBody =
    "stream payload must be sent via serialize_header + streaming, not serialize()";
// A header-first parse holds the whole cookie section and its inner encoding still ends
// short: no byte that arrives later can complete it, so it is damage, not a wait.
inline constexpr std::string_view kTruncatedCookieSection = "truncated cookie section";

}  // namespace qzfastobjects::message
