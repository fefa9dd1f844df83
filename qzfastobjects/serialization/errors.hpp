#pragma once
// The two error values of the value codecs. Their texts reach Python verbatim, so they
// are fixed strings; WireError::Invalid carries a static reason, never a built one.

#include <cstdint>
#include <string>
#include <string_view>

#include "qzfastobjects/common/result.hpp"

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

class WireError {
public:
    enum class Kind : std::uint8_t { Truncated, TooLarge, Invalid };

    static constexpr WireError truncated() { return WireError(Kind::Truncated, {}); }
    static constexpr WireError too_large() { return WireError(Kind::TooLarge, {}); }
    // `reason` must be a string literal: errors are copied freely and outlive every buffer.
    static constexpr WireError invalid(std::string_view reason) { return WireError(Kind::Invalid, reason); }

    constexpr WireError() = default;
    constexpr Kind kind() const { return kind_; }
    constexpr std::string_view reason() const { return reason_; }

    std::string message() const;  // "invalid wire data: numarray tag"
    std::string debug() const;    // Invalid("numarray tag")

    friend constexpr bool operator==(const WireError&, const WireError&) = default;

private:
    constexpr WireError(Kind kind, std::string_view reason) : kind_(kind), reason_(reason) {}

    Kind kind_ = Kind::Truncated;
    std::string_view reason_;
};

// For readers that call the codec but speak WireError: truncation stays truncation,
// every other codec failure becomes the caller's own reason.
constexpr WireError to_wire_error(MsgpackError error, std::string_view invalid_reason) {
    return error == MsgpackError::Truncated ? WireError::truncated() : WireError::invalid(invalid_reason);
}

}  // namespace qzfastobjects::serialization
