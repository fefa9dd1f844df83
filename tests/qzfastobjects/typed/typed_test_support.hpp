#pragma once
// Hex spelling of payloads, so expected bytes read as they are written in the layouts.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/errors.hpp"
#include "qzfastobjects/serialization/value.hpp"
#include "tests/qzfastobjects/support/hex.hpp"

namespace qzfastobjects::typed::testing {

using qzfastobjects::testing::hex;
using qzfastobjects::testing::to_hex;

// The extension code and payload of a writer's result, the payload spelled in hex.
template <class R>
std::string ext_hex(const R& result, std::uint8_t expected_code) {
    if (!result.has_value()) return "error " + result.error().debug();
    const auto* ext = result.value().template get_if<serialization::Ext>();
    if (ext == nullptr) return "not an ext value";
    EXPECT_EQ(ext->code, expected_code);
    return to_hex(ext->payload);
}

template <class R>
std::string error_of(const R& result) {
    return result.has_value() ? std::string("ok") : result.error().debug();
}

}  // namespace qzfastobjects::typed::testing
