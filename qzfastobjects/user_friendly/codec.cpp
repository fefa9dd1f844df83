#include "qzfastobjects/user_friendly/codec.hpp"

#include <gmp.h>

#include <array>
#include <cstring>

namespace qzfastobjects::user_friendly {

namespace {

// GMP writes and reads base 62 with the digits 0-9 A-Z a-z; ours run A-Z a-z 0-9. The same
// value has the same position in both, so a character table per direction is the whole
// translation and the arithmetic stays GMP's sub-quadratic base conversion.
constexpr std::string_view kGmpAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

constexpr char kNotADigit = 0;

constexpr std::array<char, 256> translation(std::string_view from, std::string_view to) {
    std::array<char, 256> table{};
    for (std::size_t i = 0; i < from.size(); ++i) table[static_cast<unsigned char>(from[i])] = to[i];
    return table;
}

constexpr auto kGmpToOurs = translation(kGmpAlphabet, kFullAlphabet);
constexpr auto kOursToGmp = translation(kFullAlphabet, kGmpAlphabet);

// Frees the number on every path out.
class Mpz {
public:
    Mpz() { mpz_init(value_); }
    ~Mpz() { mpz_clear(value_); }
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
    mpz_ptr get() { return value_; }

private:
    mpz_t value_;
};

bool is_decimal_digit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string encode_full(ByteSpan data) {
    Mpz n;
    if (!data.empty()) mpz_import(n.get(), data.size(), 1, 1, 1, 0, data.data());
    if (mpz_sgn(n.get()) == 0) return std::string(1, kFullAlphabet[0]);

    // mpz_sizeinbase may overstate by one; the terminator needs one more.
    std::string text(mpz_sizeinbase(n.get(), 62) + 2, '\0');
    mpz_get_str(text.data(), 62, n.get());
    text.resize(std::strlen(text.c_str()));
    for (char& c : text) c = kGmpToOurs[static_cast<unsigned char>(c)];
    return text;
}

Result<Bytes, UserFriendlyError> decode(std::string_view text) {
    const bool decimal = text.find('-') != std::string_view::npos;

    // Every byte is checked before any arithmetic, so the error names the first bad byte
    // exactly as a digit-by-digit reading would, and GMP only ever sees clean digits.
    std::string digits;
    digits.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (decimal) {
            if (c == '-') continue;
            if (!is_decimal_digit(byte)) return common::Unexpected(UserFriendlyError::invalid_char(byte));
            digits.push_back(c);
        } else {
            const char gmp_digit = kOursToGmp[byte];
            if (gmp_digit == kNotADigit) return common::Unexpected(UserFriendlyError::invalid_char(byte));
            digits.push_back(gmp_digit);
        }
    }
    if (digits.empty()) return Bytes{};

    Mpz n;
    mpz_set_str(n.get(), digits.c_str(), decimal ? 10 : 62);  // cannot fail: digits are validated
    if (mpz_sgn(n.get()) == 0) return Bytes{};
    std::size_t count = (mpz_sizeinbase(n.get(), 2) + 7) / 8;
    Bytes out(count);
    mpz_export(out.data(), &count, 1, 1, 1, 0, n.get());
    out.resize(count);
    return out;
}

}  // namespace qzfastobjects::user_friendly
