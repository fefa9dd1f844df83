#pragma once
// Hex spelling of payloads, so expected bytes read as they are written in the layouts.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/errors.hpp"
#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::typed::testing {

// "00 0C 01" -> {0x00, 0x0c, 0x01}; spaces are ignored.
inline common::Bytes hex(std::string_view text) {
    common::Bytes out;
    int high = -1;
    for (char c : text) {
        if (c == ' ') continue;
        const int nibble = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        if (high < 0) {
            high = nibble;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | nibble));
            high = -1;
        }
    }
    return out;
}

inline std::string to_hex(common::ByteSpan bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : bytes) {
        if (!out.empty()) out.push_back(' ');
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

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
