#pragma once
// Floats as Python writes and reads them, independent of the C locale: the shortest digits
// that read back as the same double, laid out as Python's float repr, and the correctly
// rounded reading of a decimal text.

#include <string>
#include <string_view>

namespace qzfastobjects::url {

// Python's repr of a float: "inf", "-inf", "nan", "1e+16", "1000000000000000.0", "1e-05",
// "0.0001", "-0.0".
std::string param_value_to_text(double value);
void append_param_value_text(double value, std::string& out);

// `text` without its "." characters: "1.2345" gives "12345".
std::string mantissa_digits(std::string_view text);

// The double nearest to `digits` (ASCII digits with at most one "." and an optional "e"
// exponent with an optional sign; at least one digit), negated when `negative`. A value
// beyond the largest double gives an infinity and one below the smallest subnormal gives
// zero, each with the sign, as Python's float() does.
double decimal_to_double(bool negative, std::string_view digits);

}  // namespace qzfastobjects::url
