#pragma once
// The one value type of the system: cookie maps, STP/DMP bodies, msgpack documents and
// typed layouts all travel as a Value. Variant order is the tag order 0..13.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "qzfastobjects/common/bytes.hpp"

namespace qzfastobjects::serialization {

using common::Bytes;

struct Value;

struct Nil {
    friend bool operator==(Nil, Nil) = default;
};
// Only integers from 2^63 to 2^64-1 are UInt; everything signed-representable is Int.
struct UInt {
    std::uint64_t value;
    friend bool operator==(const UInt&, const UInt&) = default;
};
struct Str {
    std::string text;  // UTF-8, not re-checked by the encoder
    friend bool operator==(const Str&, const Str&) = default;
};
struct Bin {
    Bytes bytes;
    friend bool operator==(const Bin&, const Bin&) = default;
};
using Array = std::vector<Value>;
using Map = std::vector<std::pair<Value, Value>>;  // order kept, duplicate keys kept
struct Timestamp {
    std::uint32_t nanos;  // encodable only up to 999,999,999
    std::int64_t secs;
    friend bool operator==(const Timestamp&, const Timestamp&) = default;
};
struct Ext {
    std::uint8_t code;
    Bytes payload;
    friend bool operator==(const Ext&, const Ext&) = default;
};
struct BigInt {
    Bytes bytes;  // big-endian two's complement
    friend bool operator==(const BigInt&, const BigInt&) = default;
};
struct U256 {
    std::array<std::uint8_t, 32> bytes;
    friend bool operator==(const U256&, const U256&) = default;
};
// A value that travelled wrapped in extension 37; only the decoders make one.
struct Boxed {
    std::unique_ptr<Value> inner;

    explicit Boxed(Value value);
    Boxed(const Boxed& other);
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other);
    Boxed& operator=(Boxed&&) noexcept = default;
    ~Boxed();
    friend bool operator==(const Boxed& a, const Boxed& b);
};

enum class Kind : std::uint8_t {
    Nil, Bool, Int, UInt, Float, Str, Bin, Array, Map, Timestamp, Ext, BigInt, U256, Boxed
};

using ValueVariant = std::variant<Nil, bool, std::int64_t, UInt, double, Str, Bin, Array, Map,
                                  Timestamp, Ext, BigInt, U256, Boxed>;

struct Value : ValueVariant {
    using ValueVariant::ValueVariant;
    using ValueVariant::operator=;
    Value() : ValueVariant(Nil{}) {}

    Kind kind() const { return static_cast<Kind>(index()); }
    template <class T> bool is() const { return std::holds_alternative<T>(*this); }
    template <class T> T& as() { return std::get<T>(*this); }
    template <class T> const T& as() const { return std::get<T>(*this); }
    template <class T> T* get_if() { return std::get_if<T>(this); }
    template <class T> const T* get_if() const { return std::get_if<T>(this); }

    const ValueVariant& variant() const { return *this; }
    friend bool operator==(const Value& a, const Value& b) { return a.variant() == b.variant(); }
};

}  // namespace qzfastobjects::serialization
