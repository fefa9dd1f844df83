#pragma once
// Integers read from cookies may be stored signed (Value::Int) or unsigned (Value::UInt);
// one 128-bit signed number holds either, so a reader never has to pick a side.

#include <cstdint>
#include <optional>

#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::server_side {

__extension__ typedef __int128 WideInt;

// The number of an Int or UInt value; none for every other kind (BigInt included).
inline std::optional<WideInt> integer_of(const serialization::Value& value) {
    if (const auto* v = value.get_if<std::int64_t>()) return WideInt{*v};
    if (const auto* v = value.get_if<serialization::UInt>()) return WideInt{v->value};
    return std::nullopt;
}

// The number as a signed 64-bit code, when it is one.
inline std::optional<std::int64_t> as_int64(WideInt value) {
    if (value < INT64_MIN || value > INT64_MAX) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

}  // namespace qzfastobjects::server_side
