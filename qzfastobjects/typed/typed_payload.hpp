#pragma once
// What every typed-layout writer shares: the payload ceiling and the finished value.

#include <cstdint>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::typed {

// The largest payload an ext32 header can announce.
inline constexpr std::uint64_t kMaxTypedPayload = 0xFFFF'FFFFull;

inline serialization::Value make_typed_ext(std::uint8_t code, common::Bytes payload) {
    return serialization::Value(serialization::Ext{code, std::move(payload)});
}

}  // namespace qzfastobjects::typed
