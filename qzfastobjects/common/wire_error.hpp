#pragma once
// The error of every reader and writer of wire bytes. Its texts reach Python verbatim, so
// they are fixed strings; WireError::Invalid carries a static reason, never a built one.

#include <cstdint>
#include <string>
#include <string_view>

namespace qzfastobjects::common {

// Bytes that should hold one MessagePack value and do not: bodies, cookies and frames give
// the same reason.
inline constexpr std::string_view kBadMsgpackPayload = "bad msgpack payload";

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

}  // namespace qzfastobjects::common
