#pragma once
// The error value of the MessagePack codec, and how its readers speak WireError. Its
// texts reach Python verbatim, so they are fixed strings.

#include <cstdint>
#include <string>
#include <string_view>

#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/wire_error.hpp"

namespace qzfastobjects::serialization {

using common::Result;
using common::Unexpected;

enum class MsgpackError : std::uint8_t {
    RecursionLimit = 0,
    Truncated = 1,
    ExtraBytes = 2,
    ReservedMarker = 3,
    InvalidUtf8 = 4,
    InvalidTimestamp = 5,
    ExtCodeRange = 6,
    InvalidValue = 7,
};

std::string_view message(MsgpackError error);

using common::WireError;

// For readers that call the codec but speak WireError: truncation stays truncation,
// every other codec failure becomes the caller's own reason.
constexpr WireError to_wire_error(MsgpackError error, std::string_view invalid_reason) {
    return error == MsgpackError::Truncated ? WireError::truncated() : WireError::invalid(invalid_reason);
}

}  // namespace qzfastobjects::serialization
