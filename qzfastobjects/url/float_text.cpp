/*
 * Converts between doubles and Python-style decimal text without depending on the C locale.
 * decimal_to_double reads with std::from_chars, and when the value is out of range it picks
 * infinity or zero from the sign of the leading digit's decimal exponent, which leading_exponent
 * computes. append_param_value_text takes the shortest round-trip scientific digits from
 * std::to_chars and lays them out again in repr's fixed or exponent form. mantissa_digits only
 * removes dots.
 */
#include "qzfastobjects/url/float_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace qzfastobjects::url {

namespace {

// The decimal exponent of the leading significant digit of `digits`, which must hold a
// non-zero digit: "0.05e3" gives 1. Only its sign matters to the caller, so the exponent
// saturates instead of overflowing.
std::int64_t leading_exponent(std::string_view digits) {
    // The mantissa is everything before the 'e', or the whole text when there is no exponent.
    const std::size_t e_at = digits.find('e');
    const std::string_view mantissa = digits.substr(0, e_at);
    std::int64_t exponent = 0;
    if (e_at != std::string_view::npos) {
        std::string_view tail = digits.substr(e_at + 1);
        bool minus = false;
        if (!tail.empty() && (tail[0] == '+' || tail[0] == '-')) {
            minus = tail[0] == '-';
            tail.remove_prefix(1);
        }
        constexpr std::int64_t kCap = std::int64_t{1} << 50;
        // The exponent saturates at 2^50; exponent * 10 stays below 2^54, so accumulating more
        // digits cannot overflow int64.
        for (char c : tail) exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), kCap);
        if (minus) exponent = -exponent;
    }
    const std::size_t dot = mantissa.find('.');
    const std::size_t int_end = dot == std::string_view::npos ? mantissa.size() : dot;
    const std::size_t first = mantissa.find_first_not_of("0.");
    // A mantissa with no non-zero digit returns -1, which makes the caller choose zero.
    if (first == std::string_view::npos) return -1;  // zero is never out of range; be safe
    // Digits before the point give the leading digit the exponent (int_end - first - 1);
    // after the point, -(first - int_end).
    const std::int64_t lead = first < int_end ? static_cast<std::int64_t>(int_end - first - 1)
                                              : -static_cast<std::int64_t>(first - int_end);
    return lead + exponent;
}

}  // namespace

double decimal_to_double(bool negative, std::string_view digits) {
    double value = 0.0;
    // std::from_chars leaves `value` unmodified on error, so it is still 0.0 when the result is
    // out of range.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                           std::chars_format::general);
    (void)end;
    if (ec == std::errc::result_out_of_range)
        value = leading_exponent(digits) >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    // The sign is applied last, which gives -inf or -0.0 for negative inputs that are out of
    // range.
    return negative ? -value : value;
}

std::string mantissa_digits(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '.') out.push_back(c);
    return out;
}

void append_param_value_text(double value, std::string& out) {
    // NaN is tested first and always printed as "nan", whatever its sign bit.
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    // signbit also catches -0.0, so zero prints as "-0.0" with its sign.
    if (std::signbit(value)) out.push_back('-');
    if (std::isinf(value)) {
        out += "inf";
        return;
    }
    // Shortest round-trip digits in scientific form, "d.ddde±XX", then laid out as repr does.
    char sci[32];
    const char* const sci_begin = sci;
    // Scientific to_chars without a precision gives the shortest digits that round-trip, such as
    // "1.2345e+02" or "1e-05".
    const char* sci_end = std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific).ptr;
    const char* e_at = std::find(sci_begin, sci_end, 'e');
    char digits[24];  // at most 17 significant digits
    // The significant digits are copied without the point: "1.2345e+02" gives d = "12345" and n =
    // 5.
    const std::size_t n = static_cast<std::size_t>(std::remove_copy(sci_begin, e_at, digits, '.') - digits);
    int exponent = 0;
    // The '+' is skipped before parsing the exponent; a '-' is left in place and read as part of
    // the number.
    std::from_chars(e_at + (e_at[1] == '+' ? 2 : 1), sci_end, exponent);
    const std::string_view d(digits, n);

    // Like repr, this uses exponent form below 1e-4 or from 1e16 up: 1e16 gives "1e+16", and 1e-5
    // gives "1e-05".
    if (exponent < -4 || exponent > 15) {
        out.push_back(d[0]);
        if (n >= 2) {
            out.push_back('.');
            out += d.substr(1);
        }
        out.push_back('e');
        out.push_back(exponent < 0 ? '-' : '+');
        const int magnitude = exponent < 0 ? -exponent : exponent;
        // The exponent is padded to at least two digits, as repr does.
        if (magnitude < 10) out.push_back('0');
        char exp_digits[4];
        out.append(exp_digits, std::to_chars(exp_digits, exp_digits + sizeof exp_digits, magnitude).ptr);
    } else if (exponent < static_cast<int>(n) - 1) {
        if (exponent >= 0) {
            const auto point = static_cast<std::size_t>(exponent) + 1;
            out += d.substr(0, point);
            out.push_back('.');
            out += d.substr(point);
        } else {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += d;
        }
    } else {
        // For a whole number, zeros fill up to the units place and ".0" follows. 1500 (d "15",
        // exponent 3) gives "1500.0", and 0 (d "0", exponent 0) gives "0.0".
        out += d;
        out.append(static_cast<std::size_t>(exponent) + 1 - n, '0');
        out += ".0";
    }
}

std::string param_value_to_text(double value) {
    std::string out;
    append_param_value_text(value, out);
    return out;
}

}  // namespace qzfastobjects::url
