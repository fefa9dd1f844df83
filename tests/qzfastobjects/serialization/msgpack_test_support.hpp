#pragma once
// Helpers shared by the codec tests: hex byte literals, building values tersely, turning a
// view into an owned value for comparison, and a seeded random value generator.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/ext_code.hpp"
#include "qzfastobjects/serialization/value.hpp"
#include "qzfastobjects/serialization/value_view.hpp"
#include "tests/qzfastobjects/support/hex.hpp"

namespace qzfastobjects::serialization::testing {

using qzfastobjects::testing::hex;
using qzfastobjects::testing::to_hex;

inline Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes repeat(std::uint8_t byte, std::size_t n) { return Bytes(n, byte); }

inline Value str(std::string text) { return Value(Str{std::move(text)}); }
inline Value bin(Bytes bytes) { return Value(Bin{std::move(bytes)}); }
inline Value i64(std::int64_t v) { return Value(std::in_place_type<std::int64_t>, v); }
inline Value ext(std::uint8_t code, Bytes payload) { return Value(Ext{code, std::move(payload)}); }

// `depth` one-item arrays around `leaf`.
inline Value nested_arrays(std::size_t depth, Value leaf = Value()) {
    Value v = std::move(leaf);
    for (std::size_t i = 0; i < depth; ++i) {
        Array a;
        a.push_back(std::move(v));
        v = Value(std::move(a));
    }
    return v;
}

inline Value to_value(const ValueView& view) {
    switch (view.kind()) {
        case Kind::Str: return str(std::string(view.as<view::Str>().text));
        case Kind::Bin: {
            auto b = view.as<view::Bin>().bytes;
            return bin(Bytes(b.begin(), b.end()));
        }
        case Kind::Array: {
            Array items;
            for (const ValueView& item : view.as<view::Array>()) items.push_back(to_value(item));
            return Value(std::move(items));
        }
        case Kind::Map: {
            Map pairs;
            for (const auto& [k, v] : view.as<view::Map>()) pairs.emplace_back(to_value(k), to_value(v));
            return Value(std::move(pairs));
        }
        case Kind::Ext: {
            const auto& e = view.as<view::Ext>();
            return ext(e.code, Bytes(e.payload.begin(), e.payload.end()));
        }
        case Kind::BigInt: {
            auto b = view.as<view::BigInt>().bytes;
            return Value(BigInt{Bytes(b.begin(), b.end())});
        }
        case Kind::U256: {
            U256 id;
            std::copy_n(view.as<view::U256>().bytes, 32, id.bytes.begin());
            return Value(id);
        }
        case Kind::Boxed: return Value(Boxed(to_value(*view.as<view::Boxed>().inner)));
        case Kind::Nil: return Value();
        case Kind::Bool: return Value(view.as<bool>());
        case Kind::Int: return i64(view.as<std::int64_t>());
        case Kind::UInt: return Value(view.as<UInt>());
        case Kind::Float: return Value(view.as<double>());
        case Kind::Timestamp: return Value(view.as<Timestamp>());
    }
    return Value();
}

// Random values in the shape the decoder produces back (Int for everything below 2^63,
// no opaque-byte extension codes, valid UTF-8 text), so encode then decode is identity.
class RandomValues {
public:
    explicit RandomValues(std::uint32_t seed) : rng_(seed) {}

    Value next(int depth = 0) {
        const int kinds = depth >= 4 ? 11 : 14;
        switch (pick(kinds)) {
            case 0: return Value();
            case 1: return Value(pick(2) == 1);
            case 2: return i64(any_int());
            case 3: return Value(UInt{(std::uint64_t{1} << 63) | bits()});
            case 4: return Value(any_double());
            case 5: return str(text(sized()));
            case 6: return bin(bytes(sized()));
            case 7: return Value(Timestamp{static_cast<std::uint32_t>(pick(1'000'000'000)),
                                           static_cast<std::int64_t>(bits()) >> pick(64)});
            case 8: return ext(ext_code_(), bytes(sized()));
            case 9: return Value(BigInt{bytes(sized())});
            case 10: {
                U256 id;
                for (auto& b : id.bytes) b = static_cast<std::uint8_t>(pick(256));
                return Value(id);
            }
            case 11: {
                Array items;
                for (int i = pick(6); i > 0; --i) items.push_back(next(depth + 1));
                return Value(std::move(items));
            }
            case 12: {
                Map pairs;
                for (int i = pick(6); i > 0; --i) pairs.emplace_back(next(depth + 1), next(depth + 1));
                return Value(std::move(pairs));
            }
            default: return Value(Boxed(next(depth + 1)));
        }
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    std::uint64_t bits() { return rng_(); }
    std::int64_t any_int() {
        // Mostly near a width boundary, so every integer form shows up.
        const int shift = pick(64);
        std::int64_t v = static_cast<std::int64_t>(bits() >> shift);
        return pick(2) ? v : ~v;
    }
    double any_double() {
        const double d = std::bit_cast<double>(bits());
        return d == d ? d : 1.5;  // NaN never compares equal after a round trip
    }
    std::size_t sized() {
        static constexpr std::size_t kSizes[] = {0, 1, 2, 3, 4, 8, 15, 16, 31, 32, 255, 256, 300, 65535, 65536};
        return pick(4) ? static_cast<std::size_t>(pick(12)) : kSizes[pick(std::size(kSizes))];
    }
    Bytes bytes(std::size_t n) {
        Bytes out(n);
        for (auto& b : out) b = static_cast<std::uint8_t>(pick(256));
        return out;
    }
    std::string text(std::size_t n) {
        static constexpr std::string_view kPieces[] = {"a", "Z", "~", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
        std::string out;
        while (out.size() < n) out += kPieces[pick(std::size(kPieces))];
        return out;
    }
    std::uint8_t ext_code_() {
        for (;;) {
            auto code = static_cast<std::uint8_t>(pick(128));
            if (code != 35 && code != 36 && code != 37 && !ext_code::is_opaque_bytes(code)) return code;
        }
    }

    std::mt19937_64 rng_;
};

}  // namespace qzfastobjects::serialization::testing
