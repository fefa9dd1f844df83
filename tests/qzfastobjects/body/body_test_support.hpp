#pragma once
// Builders for body tests: hex bytes, values, and the zstd frames compress_body makes, so
// expected containers read as they travel.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/serialization/value.hpp"
#include "tests/qzfastobjects/support/hex.hpp"

namespace qzfastobjects::body::testing {

using qzfastobjects::testing::hex;
using qzfastobjects::testing::to_hex;

using common::Bytes;
using common::WireError;
using compress::CompressionInfo;
using serialization::Value;

// The bytes of a successful result in hex, or the error's debug form.
template <class R>
std::string hex_of(const R& result) {
    return result.has_value() ? to_hex(result.value()) : "error " + result.error().debug();
}

template <class R>
std::string error_of(const R& result) {
    return result.has_value() ? std::string("ok") : result.error().debug();
}

inline std::string invalid(const char* reason) { return WireError::invalid(reason).debug(); }

inline Value nil() { return Value(); }
inline Value str(std::string text) { return Value(serialization::Str{std::move(text)}); }
inline Value num(std::int64_t v) { return Value(std::in_place_type<std::int64_t>, v); }
// A timestamp the encoder refuses (nanoseconds beyond a second).
inline Value unencodable() { return Value(serialization::Timestamp{1'000'000'000, 0}); }

// `head` followed by what compress_body makes of `source` with `info`.
inline Bytes with_frame(const Bytes& head, const CompressionInfo& info, const Bytes& source) {
    Bytes out = head;
    EXPECT_TRUE(compress::compress_body(info, source, out).has_value());
    return out;
}

inline Bytes concat(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

}  // namespace qzfastobjects::body::testing
