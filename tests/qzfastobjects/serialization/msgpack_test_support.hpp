/*
 * The two generators, RandomValues and Respeller, each own a std::mt19937_64 seeded from a 32-bit
 * value, so a given seed replays the same sequence of values or spellings. A test usually takes a
 * Value from RandomValues and encodes it with the library encoder, or spells it with Respeller. It
 * then decodes the bytes and compares the result against the original. Values from the view
 * decoder first pass through to_value, which copies every borrowed text and byte range into owned
 * storage so that Value equality applies. Respeller walks a Value recursively and hands nil,
 * booleans and top-bit unsigned values to encode_value_to_vec, because those kinds have a single
 * spelling.
 */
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
#include "qzfastobjects/serialization/timestamp_form.hpp"
#include "qzfastobjects/serialization/value.hpp"
#include "qzfastobjects/serialization/value_view.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"
#include "tests/qzfastobjects/support/hex.hpp"

namespace qzfastobjects::serialization::testing {

using qzfastobjects::testing::hex;
using qzfastobjects::testing::to_hex;

// The left operand is taken by value, so the caller's bytes are copied and the right operand is
// appended to that copy.
inline Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes repeat(std::uint8_t byte, std::size_t n) { return Bytes(n, byte); }

inline Value str(std::string text) { return Value(Str{std::move(text)}); }
inline Value bin(Bytes bytes) { return Value(Bin{std::move(bytes)}); }
// Goes through std::in_place_type so the argument lands in the int64 alternative, whatever
// constructor plain conversion would otherwise pick.
inline Value i64(std::int64_t v) { return Value(std::in_place_type<std::int64_t>, v); }
inline Value ext(std::uint8_t code, Bytes payload) { return Value(Ext{code, std::move(payload)}); }

// `depth` one-item arrays around `leaf`.
inline Value nested_arrays(std::size_t depth, Value leaf = Value()) {
    // Each pass wraps the current value in a one-item array, so depth 0 returns the leaf itself
    // and depth 2 with the default nil leaf gives [[nil]].
    Value v = std::move(leaf);
    for (std::size_t i = 0; i < depth; ++i) {
        Array a;
        a.push_back(std::move(v));
        v = Value(std::move(a));
    }
    return v;
}

// Recurses into arrays, maps and boxed values, keeps map pairs in their stored order and copies
// each borrowed range into owned storage.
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
            // Copies exactly 32 bytes from the view's byte pointer into the fixed array.
            std::copy_n(view.as<view::U256>().bytes, 32, id.bytes.begin());
            return Value(id);
        }
        // Dereferences the view's inner pointer and converts the boxed value recursively.
        case Kind::Boxed: return Value(Boxed(to_value(*view.as<view::Boxed>().inner)));
        case Kind::Nil: return Value();
        case Kind::Bool: return Value(view.as<bool>());
        case Kind::Int: return i64(view.as<std::int64_t>());
        case Kind::UInt: return Value(view.as<UInt>());
        case Kind::Float: return Value(view.as<double>());
        case Kind::Timestamp: return Value(view.as<Timestamp>());
    }
    // Reached only for a kind outside the listed enumerators.
    return Value();
}

// Random values in the shape the decoder produces back (Int for everything below 2^63,
// no opaque-byte extension codes, valid UTF-8 text), so encode then decode is identity.
class RandomValues {
public:
    explicit RandomValues(std::uint32_t seed) : rng_(seed) {}

    Value next(int depth = 0) {
        // At depth 4 and deeper, pick returns 0 to 10, which leaves out the array, map and boxed
        // cases. Each container's children are therefore at most 4 levels below the root.
        const int kinds = depth >= 4 ? 11 : 14;
        switch (pick(kinds)) {
            case 0: return Value();
            case 1: return Value(pick(2) == 1);
            case 2: return i64(any_int());
            // Setting the top bit keeps every generated UInt at or above 2^63, so it never
            // overlaps the Int range that smaller numbers decode into.
            case 3: return Value(UInt{(std::uint64_t{1} << 63) | bits()});
            case 4: return Value(any_double());
            case 5: return str(text(sized()));
            case 6: return bin(bytes(sized()));
            // Nanoseconds fall in 0 to 999999999. Seconds are 64 random bits shifted right
            // arithmetically by 0 to 63, which spreads their magnitude and keeps either sign.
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
                // Draws 0 to 5 items; each child is generated one level deeper.
                for (int i = pick(6); i > 0; --i) items.push_back(next(depth + 1));
                return Value(std::move(items));
            }
            case 12: {
                Map pairs;
                for (int i = pick(6); i > 0; --i) pairs.emplace_back(next(depth + 1), next(depth + 1));
                return Value(std::move(pairs));
            }
            // Reached only for pick value 13, which is possible only below depth 4.
            default: return Value(Boxed(next(depth + 1)));
        }
    }

private:
    // Uniform in [0, n-1], so n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    std::uint64_t bits() { return rng_(); }
    std::int64_t any_int() {
        // Mostly near a width boundary, so every integer form shows up.
        const int shift = pick(64);
        // The shift sets how many low bits survive. For example, shift 56 gives v in 0..255, and
        // the complement below gives -256..-1. Shift 0 keeps all 64 bits and can already be
        // negative.
        std::int64_t v = static_cast<std::int64_t>(bits() >> shift);
        return pick(2) ? v : ~v;
    }
    double any_double() {
        // Reinterpreting 64 random bits reaches infinities, subnormals and negative zero as well
        // as ordinary doubles.
        const double d = std::bit_cast<double>(bits());
        return d == d ? d : 1.5;  // NaN never compares equal after a round trip
    }
    std::size_t sized() {
        static constexpr std::size_t kSizes[] = {0, 1, 2, 3, 4, 8, 15, 16, 31, 32, 255, 256, 300, 65535, 65536};
        // Three times in four the size is 0 to 11. Otherwise it comes from the table, whose
        // entries include adjacent pairs such as 255 and 256 and 65535 and 65536.
        return pick(4) ? static_cast<std::size_t>(pick(12)) : kSizes[pick(std::size(kSizes))];
    }
    Bytes bytes(std::size_t n) {
        Bytes out(n);
        for (auto& b : out) b = static_cast<std::uint8_t>(pick(256));
        return out;
    }
    std::string text(std::size_t n) {
        // The pieces are 1, 2, 3 and 4 bytes long, each a whole UTF-8 sequence.
        static constexpr std::string_view kPieces[] = {"a", "Z", "~", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
        std::string out;
        while (out.size() < n) out += kPieces[pick(std::size(kPieces))];
        return out;
    }
    std::uint8_t ext_code_() {
        for (;;) {
            // Draws from 0 to 127 and retries until the code is none of 35, 36 or 37 and is not
            // one that ext_code::is_opaque_bytes accepts.
            auto code = static_cast<std::uint8_t>(pick(128));
            if (code != 35 && code != 36 && code != 37 && !ext_code::is_opaque_bytes(code)) return code;
        }
    }

    std::mt19937_64 rng_;
};

// Writes a value in any form the decoder reads it from, chosen at random: integers under
// any marker wide enough (signed markers for positive values too), exact floats as float
// 32, wider length and extension headers, bytes as a byte-string extension code,
// timestamps in larger forms. Decoding the result gives the value back.
class Respeller {
public:
    explicit Respeller(std::uint32_t seed) : rng_(seed) {}

    // Each call fills a fresh buffer, while the generator state carries over from call to call.
    Bytes spell(const Value& value) {
        Bytes out;
        write(value, out);
        return out;
    }

private:
    void write(const Value& value, Bytes& out) {
        switch (value.kind()) {
            case Kind::Int: return integer(*value.get_if<std::int64_t>(), out);
            case Kind::Float: return real(*value.get_if<double>(), out);
            // Text always uses the string length forms; only its header width varies.
            case Kind::Str: return text_or_bytes(wire::kStrForms, value.get_if<Str>()->text, out);
            case Kind::Bin: return bytes(value.get_if<Bin>()->bytes, out);
            case Kind::Array: {
                const Array& items = *value.get_if<Array>();
                length(wire::kArrayForms, items.size(), out);
                for (const Value& item : items) write(item, out);
                return;
            }
            case Kind::Map: {
                const Map& pairs = *value.get_if<Map>();
                length(wire::kMapForms, pairs.size(), out);
                // Writes the key, then its value, for each pair in stored order.
                for (const auto& [key, item] : pairs) write(key, out), write(item, out);
                return;
            }
            case Kind::Timestamp: return timestamp(*value.get_if<Timestamp>(), out);
            case Kind::Ext: return extension(value.get_if<Ext>()->code, value.get_if<Ext>()->payload, out);
            case Kind::BigInt: return extension(ext_code::kBigInt, value.get_if<BigInt>()->bytes, out);
            case Kind::U256: {
                const auto& id = value.get_if<U256>()->bytes;
                return extension(ext_code::kU256, Bytes(id.begin(), id.end()), out);
            }
            case Kind::Boxed: {
                Bytes inner;
                // The inner value is spelled into its own buffer first, because the extension
                // header needs the payload length before the payload.
                write(*value.get_if<Boxed>()->inner, inner);
                return extension(ext_code::kBoxed, inner, out);
            }
            default: {  // nil, booleans and the unsigned values above 2^63 have one form
                auto encoded = encode_value_to_vec(value);
                out.insert(out.end(), encoded->begin(), encoded->end());
            }
        }
    }

    bool coin() { return std::uniform_int_distribution<int>(0, 1)(rng_) == 1; }

    void big_endian(std::uint64_t v, unsigned width, Bytes& out) {
        // Writes the low width bytes of v, most significant first. For example, 0x1234 with width
        // 2 gives 12 34, and with width 1 gives just 34.
        for (unsigned i = width; i-- > 0;) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }

    // The first fitting form that a coin toss keeps, the widest when none is kept.
    void integer(std::int64_t v, Bytes& out) {
        namespace mk = wire::marker;
        // Keeps the two's complement bit pattern, so the low bytes of a negative value are written
        // as is. For example, -1 in one byte is FF.
        const auto u = static_cast<std::uint64_t>(v);
        // The forms are ordered by width, with each unsigned form before the signed one of the
        // same width. The unsigned 64-bit form admits only non-negative values.
        const struct {
            bool fits;
            std::uint8_t marker;
            unsigned width;
        } forms[] = {
            {v >= -32 && v <= 127, 0, 0},
            {v >= 0 && v <= 0xFF, mk::kUInt8, 1},      {v >= INT8_MIN && v <= INT8_MAX, mk::kInt8, 1},
            {v >= 0 && v <= 0xFFFF, mk::kUInt16, 2},   {v >= INT16_MIN && v <= INT16_MAX, mk::kInt16, 2},
            {v >= 0 && v <= 0xFFFFFFFF, mk::kUInt32, 4}, {v >= INT32_MIN && v <= INT32_MAX, mk::kInt32, 4},
            {v >= 0, mk::kUInt64, 8},
        };
        // Scans in order and stops at the first form that fits and wins a coin toss. If none is
        // kept, the signed 64-bit fallback below holds every int64.
        for (const auto& form : forms) {
            if (!form.fits || !coin()) continue;
            // A width of 0 means the value itself is the byte. For example, -1 is cast to FF and 5
            // to 05.
            if (form.width == 0) return out.push_back(static_cast<std::uint8_t>(v));
            out.push_back(form.marker);
            return big_endian(u, form.width, out);
        }
        out.push_back(mk::kInt64);
        big_endian(u, 8, out);
    }

    void real(double v, Bytes& out) {
        const auto narrow = static_cast<float>(v);
        // The 4-byte form is offered only when converting the narrowed float back gives exactly v.
        if (static_cast<double>(narrow) == v && coin()) {
            out.push_back(wire::marker::kFloat32);
            return big_endian(std::bit_cast<std::uint32_t>(narrow), 4, out);
        }
        out.push_back(wire::marker::kFloat64);
        big_endian(std::bit_cast<std::uint64_t>(v), 8, out);
    }

    void length(const wire::LengthForms& forms, std::size_t n, Bytes& out) {
        // The fixed form ORs n into fix_base below fix_limit. A family with m8 of 0 skips the
        // one-byte length step, and the four-byte form is the final fallback.
        if (n < forms.fix_limit && coin()) return out.push_back(static_cast<std::uint8_t>(forms.fix_base | n));
        if (forms.m8 != 0 && n < 0x100 && coin()) return out.push_back(forms.m8), big_endian(n, 1, out);
        if (n < 0x10000 && coin()) return out.push_back(forms.m16), big_endian(n, 2, out);
        out.push_back(forms.m32);
        big_endian(n, 4, out);
    }

    template <class Text>
    void text_or_bytes(const wire::LengthForms& forms, const Text& data, Bytes& out) {
        length(forms, data.size(), out);
        out.insert(out.end(), data.begin(), data.end());
    }

    void bytes(const Bytes& data, Bytes& out) {
        static constexpr std::uint8_t kOpaque[] = {17, 20, 27, 29};
        // On a losing toss the bytes use the binary forms; otherwise they become an extension with
        // one of the four codes in kOpaque.
        if (!coin()) return text_or_bytes(wire::kBinForms, data, out);
        extension(kOpaque[std::uniform_int_distribution<int>(0, 3)(rng_)], data, out);
    }

    void extension(std::uint8_t code, const Bytes& payload, Bytes& out) {
        // A result of 0 means the payload size has no fixed-size extension marker, so only the
        // length-prefixed form remains.
        const std::uint8_t fix = wire::fixext_marker(payload.size());
        if (fix != 0 && coin()) out.push_back(fix);
        else length(wire::kExtForms, payload.size(), out);
        out.push_back(code);
        out.insert(out.end(), payload.begin(), payload.end());
    }

    void timestamp(const Timestamp& ts, Bytes& out) {
        // A negative second count converts to a value with high bits set. It then fails both size
        // checks below and always takes the 12-byte form.
        const auto secs = static_cast<std::uint64_t>(ts.secs);
        Bytes payload;
        // The 4-byte form needs zero nanos and seconds below 2^32. The 8-byte form puts nanos
        // above 34 bits of seconds; for example, secs 1 and nanos 5 give (5 << 34) | 1. Otherwise
        // nanos (4 bytes) are followed by seconds (8 bytes).
        if (ts.nanos == 0 && secs >> 32 == 0 && coin()) big_endian(secs, 4, payload);
        else if (secs >> 34 == 0 && coin()) big_endian((std::uint64_t{ts.nanos} << 34) | secs, 8, payload);
        else big_endian(ts.nanos, 4, payload), big_endian(secs, 8, payload);
        extension(kTimestampType, payload, out);
    }

    std::mt19937_64 rng_;
};

}  // namespace qzfastobjects::serialization::testing
