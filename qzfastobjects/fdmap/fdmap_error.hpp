#pragma once
// The reasons every fdmap routine shares: a MessagePack fault that is not truncation, and an
// entry count that the payload cannot hold.

#include <string_view>

#include "qzfastobjects/serialization/errors.hpp"

namespace qzfastobjects::fdmap {

using serialization::MsgpackError;
using serialization::Result;
using serialization::Unexpected;
using serialization::WireError;

inline constexpr std::string_view kFdmapValueReason = "fdmap msgpack value";
inline constexpr std::string_view kCountExceedsReason = "fdmap count exceeds payload";

constexpr WireError fdmap_value_error(MsgpackError error) {
    return serialization::to_wire_error(error, kFdmapValueReason);
}

}  // namespace qzfastobjects::fdmap
