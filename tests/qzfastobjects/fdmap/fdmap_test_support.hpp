#pragma once
// Hex spelling of bytes and terse builders for fdmap tests, so expected layouts read as
// they are written on the wire.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/fdmap/fdmap.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/ext_code.hpp"
#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::fdmap::testing {

using common::Bytes;
using serialization::Ext;
using serialization::Map;
using serialization::Str;
using serialization::Value;

// "C7 05 1E" -> {0xC7, 0x05, 0x1E}; spaces are ignored.
inline Bytes hex(std::string_view text) {
    Bytes out;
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

template <class R>
std::string error_of(const R& result) {
    return result.has_value() ? std::string("ok") : result.error().debug();
}

// The bytes of a successful result in hex, or the error's debug form.
template <class R>
std::string hex_of(const R& result) {
    return result.has_value() ? to_hex(result.value()) : "error " + result.error().debug();
}

inline Value str(std::string text) { return Value(Str{std::move(text)}); }
inline Value num(std::int64_t v) { return Value(std::in_place_type<std::int64_t>, v); }

inline Value map(std::initializer_list<std::pair<Value, Value>> pairs) { return Value(Map(pairs)); }

inline Bytes encoded(const Value& value) {
    Bytes out;
    EXPECT_TRUE(serialization::encode_value(value, out).has_value());
    return out;
}

// One complete fdmap extension value written by encode_fdmap_ext.
inline Bytes fdmap_bytes(const Map& entries) {
    Bytes out;
    EXPECT_TRUE(encode_fdmap_ext(entries, out).has_value());
    return out;
}

// An fdmap as a value inside another map.
inline Value fdmap_value(const Map& entries) {
    Bytes bytes = fdmap_bytes(entries);
    auto payload = fdmap_ext_payload(bytes);
    EXPECT_TRUE(payload.has_value());
    return Value(Ext{serialization::ext_code::kFdmap, Bytes(payload->begin(), payload->end())});
}

// The extension value around a hand-written payload.
inline Bytes ext30(const Bytes& payload) {
    Bytes out;
    serialization::write_ext_header(out, serialization::ext_code::kFdmap, payload.size());
    common::append(out, payload);
    return out;
}

// The entries of bytes holding one fdmap extension value.
inline Map entries_of(const Bytes& bytes) {
    auto payload = fdmap_ext_payload(bytes);
    EXPECT_TRUE(payload.has_value()) << error_of(payload);
    if (!payload) return {};
    auto decoded = decode_fdmap_entries(*payload);
    EXPECT_TRUE(decoded.has_value()) << error_of(decoded);
    if (!decoded) return {};
    return decoded->as<Map>();
}

// Bytes holding one fdmap extension value that validate_fdmap accepts.
inline ::testing::AssertionResult valid_fdmap(const Bytes& bytes) {
    auto payload = fdmap_ext_payload(bytes);
    if (!payload) return ::testing::AssertionFailure() << "not an fdmap: " << payload.error().debug();
    auto checked = validate_fdmap(*payload);
    if (!checked) return ::testing::AssertionFailure() << "invalid: " << checked.error().debug();
    return ::testing::AssertionSuccess();
}

}  // namespace qzfastobjects::fdmap::testing
