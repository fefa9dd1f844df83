#pragma once
// Builders and spellings for the cookie tests: byte forms written in hex, results shown as
// hex, "absent" or the error's debug form.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qzfastobjects/cookies/cookie_store.hpp"
#include "tests/qzfastobjects/fdmap/fdmap_test_support.hpp"

namespace qzfastobjects::cookies::testing {

using namespace qzfastobjects::fdmap::testing;
using serialization::Array;
using serialization::Map;

using Path = std::vector<std::string_view>;

inline Cookies store_of(std::string_view hex_bytes) { return Cookies(hex(hex_bytes)); }

// A decoded value, shown by its canonical encoding.
inline std::string shown(const std::optional<Value>& value) {
    return value ? to_hex(encoded(*value)) : "absent";
}

template <class T>
std::string shown(const Result<std::optional<T>, WireError>& result) {
    return result ? shown(*result) : result.error().debug();
}

// A value nested `depth` arrays deep: more than the encoder writes (512) is still within
// what the decoder reads (1024 open containers).
inline Bytes nested_arrays(std::size_t depth) {
    Bytes out(depth, 0x91);
    out.push_back(0x01);
    return out;
}

}  // namespace qzfastobjects::cookies::testing
