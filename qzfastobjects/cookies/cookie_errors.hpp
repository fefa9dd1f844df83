#pragma once
// The reasons cookie readers and editors give, each one fixed text that reaches Python
// after "invalid wire data: ".

#include <string_view>

#include "qzfastobjects/serialization/errors.hpp"

namespace qzfastobjects::cookies {

using serialization::Result;
using serialization::Unexpected;
using serialization::WireError;

inline constexpr std::string_view kNotAMapReason = "cookies must be a map";
inline constexpr std::string_view kBadPayloadReason = common::kBadMsgpackPayload;
inline constexpr std::string_view kTrailingReason = "trailing cookie bytes";
inline constexpr std::string_view kEmptyPathReason = "set_path: empty path";

}  // namespace qzfastobjects::cookies
