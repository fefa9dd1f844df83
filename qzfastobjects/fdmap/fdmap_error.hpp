#pragma once
// The one reason every fdmap routine gives for a MessagePack fault that is not truncation.

#include <string_view>

#include "qzfastobjects/serialization/errors.hpp"

namespace qzfastobjects::fdmap {

using serialization::MsgpackError;
using serialization::Result;
using serialization::Unexpected;
using serialization::WireError;

inline constexpr std::string_view kFdmapValueReason = "fdmap msgpack value";

constexpr WireError fdmap_value_error(MsgpackError error) {
    return serialization::to_wire_error(error, kFdmapValueReason);
}

}  // namespace qzfastobjects::fdmap
