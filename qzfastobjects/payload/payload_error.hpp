#pragma once
// The error of body streaming. Its text reaches Python verbatim as a ValueError message.

#include <cstdint>
#include <string>

#include "qzfastobjects/common/wire_error.hpp"

namespace qzfastobjects::payload {

using common::WireError;

class PayloadError {
public:
    enum class Kind : std::uint8_t {
        Wire,             // a WireError found in the body's bytes
        StreamEnded,      // the source ended, failed or was poisoned before the body was whole
        ExceedsDeclared,  // producer side: more bytes than the declared length
        AlreadyConsumed,  // the source has been claimed by another consumer
        TeeAttached,      // producer side: a second tee observer
    };

    static constexpr PayloadError wire(WireError error) { return PayloadError(Kind::Wire, error); }
    static constexpr PayloadError stream_ended() { return PayloadError(Kind::StreamEnded, {}); }
    static constexpr PayloadError exceeds_declared() { return PayloadError(Kind::ExceedsDeclared, {}); }
    static constexpr PayloadError already_consumed() { return PayloadError(Kind::AlreadyConsumed, {}); }
    static constexpr PayloadError tee_attached() { return PayloadError(Kind::TeeAttached, {}); }

    constexpr PayloadError() = default;
    constexpr Kind kind() const { return kind_; }
    // Meaningful for Kind::Wire only.
    constexpr const WireError& wire_error() const { return wire_; }

    // "payload wire error: truncated wire buffer", "payload source already consumed", ...
    std::string message() const;

    friend constexpr bool operator==(const PayloadError&, const PayloadError&) = default;

private:
    constexpr PayloadError(Kind kind, WireError wire) : kind_(kind), wire_(wire) {}

    Kind kind_ = Kind::StreamEnded;
    WireError wire_;
};

}  // namespace qzfastobjects::payload
