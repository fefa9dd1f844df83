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
#include "tests/qzfastobjects/support/hex.hpp"

namespace qzfastobjects::fdmap::testing {

using qzfastobjects::testing::hex;
using qzfastobjects::testing::to_hex;

using common::Bytes;
using serialization::Ext;
using serialization::Map;
using serialization::Str;
using serialization::Value;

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
