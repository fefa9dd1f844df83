#include "qzfastobjects/url/param_value.hpp"

#include <charconv>
#include <cstdint>
#include <optional>

#include "qzfastobjects/url/float_text.hpp"

namespace qzfastobjects::url {

namespace {

__extension__ typedef unsigned __int128 Magnitude;

constexpr Magnitude kI128Max = (Magnitude{1} << 127) - 1;
constexpr Magnitude kI64Max = static_cast<Magnitude>(INT64_MAX);

// Space, tab, line feed, form feed and carriage return; the vertical tab is kept.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::string_view trim(std::string_view v) {
    while (!v.empty() && is_space(v.front())) v.remove_prefix(1);
    while (!v.empty() && is_space(v.back())) v.remove_suffix(1);
    return v;
}

// One comparison rather than two: clang 14 with -fsanitize=fuzzer-no-link miscompiles the
// two-sided form here (is_digit('0') came out false), and the fuzz build must agree with the
// release build.
bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

int digit_value(char c, unsigned radix) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    return d >= 0 && static_cast<unsigned>(d) < radix ? d : -1;
}

unsigned radix_of(char marker) {
    switch (marker) {
        case 'b': case 'B': return 2;
        case 'o': case 'O': return 8;
        case 'x': case 'X': return 16;
        default: return 10;
    }
}

bool take_sign(std::string_view& t) {
    if (t.empty() || (t[0] != '+' && t[0] != '-')) return false;
    const bool negative = t[0] == '-';
    t.remove_prefix(1);
    return negative;
}

// Python's integer literal, signed: Int within 64 bits, Literal (as written) up to 128 bits.
std::optional<ParamValue> integer_stage(std::string_view t) {
    std::string_view rest = t;
    const bool negative = take_sign(rest);
    if (rest.empty()) return std::nullopt;
    unsigned radix = 10;
    if (rest.size() >= 2 && rest[0] == '0' && radix_of(rest[1]) != 10) {
        radix = radix_of(rest[1]);
        rest.remove_prefix(2);
        if (rest.empty()) return std::nullopt;
    }
    const bool prefixed = radix != 10;
    // A "_" may follow a digit or the prefix, and must be followed by a digit.
    bool underscore_allowed = prefixed;
    bool last_was_underscore = false;
    bool any_digit = false, nonzero_digit = false;
    Magnitude magnitude = 0;
    // One 128-bit division per number, not per digit: below `limit`, magnitude * radix + d
    // stays under 2^128 and only has to be compared.
    const Magnitude limit = kI128Max / radix;
    for (char c : rest) {
        if (c == '_') {
            if (!underscore_allowed) return std::nullopt;
            underscore_allowed = false;
            last_was_underscore = true;
            continue;
        }
        const int d = digit_value(c, radix);
        if (d < 0) return std::nullopt;
        if (magnitude > limit) return std::nullopt;
        magnitude = magnitude * radix + static_cast<Magnitude>(d);
        if (magnitude > kI128Max) return std::nullopt;
        nonzero_digit |= d != 0;
        // "007" is refused, "000" is not: an unprefixed number that starts with 0 is zeros only.
        if (!prefixed && any_digit && nonzero_digit && rest.front() == '0') return std::nullopt;
        any_digit = true;
        underscore_allowed = true;
        last_was_underscore = false;
    }
    if (!any_digit || last_was_underscore) return std::nullopt;
    if (magnitude <= kI64Max) {
        const auto v = static_cast<std::int64_t>(magnitude);
        return ParamValue::from_int(negative ? -v : v);
    }
    if (negative && magnitude == kI64Max + 1) return ParamValue::from_int(INT64_MIN);
    return ParamValue::from_literal(std::string(t));
}

// A decimal float with a "." or an exponent; underscores only between digits.
std::optional<ParamValue> float_stage(std::string_view t) {
    std::string_view rest = t;
    const bool negative = take_sign(rest);
    std::string cleaned;
    cleaned.reserve(rest.size());
    bool seen_dot = false, seen_exp = false, digit_before_dot = false;
    char prev = '\0';  // the previous character of `rest`, underscores included
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (is_digit(c)) {
            cleaned.push_back(c);
            if (!seen_dot && !seen_exp) digit_before_dot = true;
        } else if (c == '_') {
            if (!is_digit(prev) || i + 1 == rest.size() || !is_digit(rest[i + 1])) return std::nullopt;
        } else if (c == '.') {
            if (seen_dot || seen_exp || (i != 0 && !is_digit(prev))) return std::nullopt;
            seen_dot = true;
            cleaned.push_back('.');
        } else if (c == 'e' || c == 'E') {
            const bool after_digit = is_digit(prev);
            const bool after_dot_of_digits = prev == '.' && digit_before_dot;
            if (seen_exp || !(after_digit || after_dot_of_digits)) return std::nullopt;
            seen_exp = true;
            cleaned.push_back('e');
        } else if (c == '+' || c == '-') {
            if (prev != 'e' && prev != 'E') return std::nullopt;
            cleaned.push_back(c);
        } else {
            return std::nullopt;
        }
        prev = c;
    }
    if (!seen_dot && !seen_exp) return std::nullopt;
    if (cleaned.find_first_of("0123456789") == std::string::npos) return std::nullopt;
    if (seen_exp && !is_digit(cleaned.back())) return std::nullopt;
    return ParamValue::from_float(decimal_to_double(negative, cleaned));
}

// Quoted texts lose their quotes when nothing inside would need unescaping; bracketed
// displays are kept for Python to evaluate.
ParamValue text_stage(std::string_view v, std::string_view t) {
    if (t.size() < 2) return ParamValue::from_str(std::string(v));
    const char first = t.front(), last = t.back();
    if ((first == '"' || first == '\'') && last == first) {
        const std::string_view inner = t.substr(1, t.size() - 2);
        if (inner.find('\\') == std::string_view::npos && inner.find(first) == std::string_view::npos)
            return ParamValue::from_str(std::string(inner));
        return ParamValue::from_str(std::string(v));
    }
    if ((first == '(' && last == ')') || (first == '{' && last == '}') || (first == '[' && last == ']'))
        return ParamValue::from_literal(std::string(t));
    return ParamValue::from_str(std::string(v));
}

}  // namespace

ParamValue parse_param_value(std::string_view value) {
    const std::string_view t = trim(value);
    if (t == "None") return ParamValue::none();
    if (t == "True") return ParamValue::from_bool(true);
    if (t == "False") return ParamValue::from_bool(false);
    if (t.empty()) return ParamValue::from_str(std::string(value));
    if (auto integer = integer_stage(t)) return std::move(*integer);
    if (auto real = float_stage(t)) return std::move(*real);
    return text_stage(value, t);
}

void ParamValue::write_assignment(std::string& out) const {
    switch (kind()) {
        case Kind::None: return;
        case Kind::Bool: out += *if_bool() ? "=True" : "=False"; return;
        case Kind::Int: {
            char buffer[24];
            const auto written = std::to_chars(buffer, buffer + sizeof buffer, *if_int());
            out.push_back('=');
            out.append(buffer, written.ptr);
            return;
        }
        case Kind::Float: out.push_back('='); append_param_value_text(*if_float(), out); return;
        case Kind::Str: out.push_back('='); out += *if_str(); return;
        case Kind::Literal: out.push_back('='); out += *if_literal(); return;
    }
}

}  // namespace qzfastobjects::url
