/*
 * Tests query value handling. parse_param_value turns trimmed text into None, Bool, Int, Float,
 * Str or Literal by trying keywords, integers, floats, quoted texts and bracketed displays, and it
 * leaves anything else as the received text. param_value_to_text writes floats in the style of
 * Python's repr. The table test parses each input and compares both a readable rendering and
 * ParamValue equality. Further tests check that a negative zero keeps its sign, that random finite
 * doubles written as text parse back bit for bit, and that mantissa_digits drops points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "qzfastobjects/url/float_text.hpp"
#include "qzfastobjects/url/param_value.hpp"

namespace qzfastobjects::url {
namespace {

using Kind = ParamValue::Kind;

// Shorthands for the expected values in the tables; str and lit move their text into the value.
ParamValue str(std::string text) { return ParamValue::from_str(std::move(text)); }
ParamValue lit(std::string text) { return ParamValue::from_literal(std::move(text)); }
ParamValue num(std::int64_t v) { return ParamValue::from_int(v); }
ParamValue real(double v) { return ParamValue::from_float(v); }

// A readable rendering for failure messages: Kind(payload).
std::string show(const ParamValue& v) {
    switch (v.kind()) {
        case Kind::None: return "None";
        case Kind::Bool: return *v.if_bool() ? "Bool(true)" : "Bool(false)";
        case Kind::Int: return "Int(" + std::to_string(*v.if_int()) + ")";
        case Kind::Float: return "Float(" + param_value_to_text(*v.if_float()) + ")";
        case Kind::Str: return "Str(" + *v.if_str() + ")";
        case Kind::Literal: return "Literal(" + *v.if_literal() + ")";
    }
    return "?";
}

// Every stage in order, each with the boundaries on both sides of what it accepts.
TEST(ParseParamValue, ReadsEveryStageAndItsBoundaries) {
    // Each row pairs an input text with the value it must parse to. Whitespace is trimmed around
    // everything except the vertical tab. A decimal leading zero is only allowed when every digit
    // is zero ("00" and "0_0", but not "007"). A prefix needs a digit after it. Integers outside
    // 64 bits come back as trimmed Literal text. Floats overflow to infinity and underflow to zero
    // rather than being refused.
    const struct {
        const char* text;
        ParamValue expected;
    } cases[] = {
        // Keywords, exact case; empty and blank texts stay as received.
        {"None", ParamValue::none()},
        {" None\t", ParamValue::none()},
        {"True", ParamValue::from_bool(true)},
        {"False", ParamValue::from_bool(false)},
        {"none", str("none")},
        {"true", str("true")},
        {"TRUE", str("TRUE")},
        {"", str("")},
        {"   ", str("   ")},
        {"\v", str("\v")},  // the vertical tab is no whitespace here
        {"\v5", str("\v5")},
        // Integers: signs, prefixes, underscores, leading zeros.
        {" 5 ", num(5)},
        {"\r\n\f+5\t", num(5)},
        {"-0x_ff", num(-255)},
        {"0b101", num(5)},
        {"0B1_0", num(2)},
        {"0o17", num(15)},
        {"0O_7", num(7)},
        {"0XfF", num(255)},
        {"1_000", num(1000)},
        {"0", num(0)},
        {"-0", num(0)},
        {"00", num(0)},
        {"0_0", num(0)},
        {"0x00ff", num(255)},
        {"007", str("007")},
        {"0_7", str("0_7")},
        {"0x", str("0x")},
        {"-0x", str("-0x")},
        {"0x_", str("0x_")},
        {"0x__f", str("0x__f")},
        {"0b102", str("0b102")},
        {"0o8", str("0o8")},
        {"1__0", str("1__0")},
        {"_1", str("_1")},
        {"1_", str("1_")},
        {"+", str("+")},
        {"-", str("-")},
        {"+-1", str("+-1")},
        {"1 2", str("1 2")},
        {"12a", str("12a")},
        // The 64-bit edges, then wider values kept as literals up to 2^127 - 1.
        {"9223372036854775807", num(INT64_MAX)},
        {"-9223372036854775808", num(INT64_MIN)},
        {"9223372036854775808", lit("9223372036854775808")},
        {"-9223372036854775809", lit("-9223372036854775809")},
        {" 0x_FFFF_FFFF_FFFF_FFFF ", lit("0x_FFFF_FFFF_FFFF_FFFF")},
        {"170141183460469231731687303715884105727", lit("170141183460469231731687303715884105727")},
        {"-170141183460469231731687303715884105727", lit("-170141183460469231731687303715884105727")},
        {"170141183460469231731687303715884105728", str("170141183460469231731687303715884105728")},
        {"-170141183460469231731687303715884105728", str("-170141183460469231731687303715884105728")},
        {"1234567890123456789012345678901234567890", str("1234567890123456789012345678901234567890")},
        {"0x7FFF_FFFF_FFFF_FFFF_FFFF_FFFF_FFFF_FFFF", lit("0x7FFF_FFFF_FFFF_FFFF_FFFF_FFFF_FFFF_FFFF")},
        {"0x8000_0000_0000_0000_0000_0000_0000_0000", str("0x8000_0000_0000_0000_0000_0000_0000_0000")},
        // Floats: a point or an exponent, underscores between digits only.
        {"1e5", real(100000.0)},
        {"1.", real(1.0)},
        {".5", real(0.5)},
        {"-.5", real(-0.5)},
        {"+.5", real(0.5)},
        {"1.e3", real(1000.0)},
        {"1_0.5", real(10.5)},
        {"1E-2", real(0.01)},
        {"2.5e+3", real(2500.0)},
        {"1e1_0", real(1e10)},
        {"0.1", real(0.1)},
        {"1e999", real(std::numeric_limits<double>::infinity())},
        {"-1e999", real(-std::numeric_limits<double>::infinity())},
        {"1e99999999999999999999999", real(std::numeric_limits<double>::infinity())},
        {"1.7976931348623159e308", real(std::numeric_limits<double>::infinity())},
        {"1.7976931348623157e308", real(1.7976931348623157e308)},
        {"5e-324", real(5e-324)},
        {"1e-999", real(0.0)},
        {"0.0000000000000000000000000001e-99999999999999", real(0.0)},
        {"00.0e99999999999999", real(0.0)},
        {".", str(".")},
        {"e5", str("e5")},
        {".e5", str(".e5")},
        {"1e", str("1e")},
        {"1e+", str("1e+")},
        {"1.5e3.2", str("1.5e3.2")},
        {"1e5e5", str("1e5e5")},
        {"1..2", str("1..2")},
        {"1_.5", str("1_.5")},
        {"1._5", str("1._5")},
        {"1e_5", str("1e_5")},
        {"1e+-5", str("1e+-5")},
        {"1-e5", str("1-e5")},
        {"_1.5", str("_1.5")},
        {"inf", str("inf")},
        {"nan", str("nan")},
        {"1.5f", str("1.5f")},
        // Texts: quotes come off when nothing inside would need unescaping.
        {"'abc'", str("abc")},
        {" \"abc\" ", str("abc")},
        {"''", str("")},
        {"'5'", str("5")},
        {"'a\\b'", str("'a\\b'")},
        {"'a'b'", str("'a'b'")},
        {" 'a'b' ", str(" 'a'b' ")},
        {"'a\"b'", str("a\"b")},
        {"'abc\"", str("'abc\"")},
        {"'", str("'")},
        {" ' ", str(" ' ")},
        {"x", str("x")},
        // Displays are kept, trimmed, for Python to evaluate.
        {"[1, 2]", lit("[1, 2]")},
        {" (1,) ", lit("(1,)")},
        {"{'a': 1}", lit("{'a': 1}")},
        {"[]", lit("[]")},
        {"[a, b]", lit("[a, b]")},
        {"[1, 2", str("[1, 2")},
        {"(1]", str("(1]")},
        {"a b", str("a b")},
        {"h\xc3\xa9", str("h\xc3\xa9")},
    };
    // The renderings make a failing row print both values readably, and the == check then compares
    // the values themselves.
    for (const auto& c : cases) {
        const ParamValue got = parse_param_value(c.text);
        EXPECT_EQ(show(got), show(c.expected)) << '"' << c.text << '"';
        EXPECT_TRUE(got == c.expected) << '"' << c.text << '"';
    }
}

// -0.0 parses to a zero with the sign bit set, and -1e-999 underflows to a zero that also keeps
// its minus sign. The positive underflow stays +0.0.
TEST(ParseParamValue, NegativeZeroKeepsItsSign) {
    EXPECT_TRUE(std::signbit(*parse_param_value("-0.0").if_float()));
    EXPECT_TRUE(std::signbit(*parse_param_value("-1e-999").if_float()));
    EXPECT_FALSE(std::signbit(*parse_param_value("1e-999").if_float()));
}

// The rows mark where the writer switches forms. Values of 1e16 and above, and values below 1e-4,
// use an exponent with a sign and at least two digits (1e+16, 1e-05). Values between keep a point
// and at least one decimal (1000000000000000.0). Every NaN is written "nan" whatever its sign.
TEST(ParamValueToText, WritesFloatsAsPythonRepr) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1e16, "1e+16"},
        {1e15, "1000000000000000.0"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {100.0, "100.0"},
        {1.5, "1.5"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {1.0 / 3.0, "0.3333333333333333"},
        {123456789.125, "123456789.125"},
        {9999999999999998.0, "9999999999999998.0"},
        {1.5e16, "1.5e+16"},
        {1.25e-5, "1.25e-05"},
        {0.00012, "0.00012"},
        {1e100, "1e+100"},
        {-1.7976931348623157e308, "-1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(param_value_to_text(c.value), c.text);
}

// Checks that param_value_to_text and parse_param_value agree on 20000 pseudo-random bit patterns.
// This reaches signs, subnormals and extreme exponents, not only decimal-looking values.
TEST(ParamValueToText, FiniteTextsReadBackAsTheSameDouble) {
    // Fixed seed, so every run tests the same values.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 20000; ++i) {
        // One xorshift step with shifts 13, 7 and 17 mixes the 64-bit state.
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        double value;
        // The state's bits are reused as a double. Infinities and NaNs are skipped because they
        // read back as Str ("inf", "nan") rather than Float.
        std::memcpy(&value, &state, sizeof value);
        if (!std::isfinite(value)) continue;
        const std::string text = param_value_to_text(value);
        const ParamValue back = parse_param_value(text);
        ASSERT_EQ(back.kind(), Kind::Float) << text;
        // Bits are compared rather than values, so a zero must keep its sign and the text must
        // name exactly the same double.
        EXPECT_EQ(std::memcmp(back.if_float(), &value, sizeof value), 0) << text;
    }
}

// Every '.' is removed wherever it stands, so ".1.2." gives "12".
TEST(MantissaDigits, DropsEveryPoint) {
    EXPECT_EQ(mantissa_digits("1.2345"), "12345");
    EXPECT_EQ(mantissa_digits("7"), "7");
    EXPECT_EQ(mantissa_digits(".1.2."), "12");
}

}  // namespace
}  // namespace qzfastobjects::url
