#pragma once
// The timestamp extension (type -1) in its 32-, 64- and 96-bit forms, both directions.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "qzfastobjects/serialization/big_endian.hpp"
#include "qzfastobjects/serialization/value.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

namespace qzfastobjects::serialization {

inline constexpr std::uint32_t kMaxTimestampNanos = 999'999'999;
inline constexpr std::size_t kMaxTimestampSize = 15;
inline constexpr std::uint8_t kTimestampType = 0xFF;

// Negative seconds read as unsigned are at least 2^34, so they always take the 96-bit form.
inline std::size_t timestamp_size(const Timestamp& ts) {
    const auto secs = static_cast<std::uint64_t>(ts.secs);
    if (secs >> 34 != 0) return 15;
    if (ts.nanos != 0 || secs >> 32 != 0) return 10;
    return 6;
}

// Nanoseconds must already be checked against kMaxTimestampNanos.
inline std::uint8_t* put_timestamp(std::uint8_t* p, const Timestamp& ts) {
    const auto secs = static_cast<std::uint64_t>(ts.secs);
    switch (timestamp_size(ts)) {
        case 15:
            p = wire::put_byte(wire::put_byte(wire::put_byte(p, wire::marker::kExt8), 12), kTimestampType);
            return be::store<std::uint64_t>(be::store<std::uint32_t>(p, ts.nanos), secs);
        case 10:
            p = wire::put_byte(wire::put_byte(p, wire::marker::kFixExt8), kTimestampType);
            return be::store<std::uint64_t>(p, (std::uint64_t{ts.nanos} << 34) | secs);
        default:
            p = wire::put_byte(wire::put_byte(p, wire::marker::kFixExt4), kTimestampType);
            return be::store<std::uint32_t>(p, static_cast<std::uint32_t>(secs));
    }
}

// Reads a timestamp payload of 4, 8 or 12 bytes; nanoseconds past a second carry into the
// seconds, which saturate instead of overflowing. Any other length is not a timestamp.
inline std::optional<Timestamp> read_timestamp(const std::uint8_t* payload, std::size_t length) {
    constexpr std::uint32_t kSecond = 1'000'000'000;
    switch (length) {
        case 4: return Timestamp{0, static_cast<std::int64_t>(be::load32(payload))};
        case 8: {
            const std::uint64_t v = be::load64(payload);
            auto nanos = static_cast<std::uint32_t>(v >> 34);
            auto secs = static_cast<std::int64_t>(v & ((std::uint64_t{1} << 34) - 1));
            if (nanos >= kSecond) nanos -= kSecond, secs += 1;
            return Timestamp{nanos, secs};
        }
        case 12: {
            std::uint32_t nanos = be::load32(payload);
            auto secs = static_cast<std::int64_t>(be::load64(payload + 4));
            if (nanos >= kSecond) {
                const std::int64_t carry = nanos / kSecond;
                nanos %= kSecond;
                constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
                secs = secs > kMax - carry ? kMax : secs + carry;
            }
            return Timestamp{nanos, secs};
        }
        default: return std::nullopt;
    }
}

}  // namespace qzfastobjects::serialization
