#pragma once
// The one way reading user-friendly text can fail: a byte outside the alphabet in use.

#include <cstdint>
#include <string>

namespace qzfastobjects::user_friendly {

class UserFriendlyError {
public:
    enum class Kind : std::uint8_t { InvalidChar };

    static constexpr UserFriendlyError invalid_char(std::uint8_t byte) { return UserFriendlyError(Kind::InvalidChar, byte); }

    constexpr UserFriendlyError() = default;
    constexpr Kind kind() const { return kind_; }
    // The offending byte of the text, as it stood (the first byte of a multi-byte character).
    constexpr std::uint8_t byte() const { return byte_; }

    // "invalid userFriendly char 'Ã'": the byte is shown as the character with the same code,
    // quoted and escaped the way a debug rendering of a character is.
    std::string message() const;

    friend constexpr bool operator==(const UserFriendlyError&, const UserFriendlyError&) = default;

private:
    constexpr UserFriendlyError(Kind kind, std::uint8_t byte) : kind_(kind), byte_(byte) {}

    Kind kind_ = Kind::InvalidChar;
    std::uint8_t byte_ = 0;
};

// The quoted debug form of the character whose code is `code` (U+0000 to U+00FF), as UTF-8:
// 'a', '\'', '\\', '\n', '\u{7f}', 'Ã'.
std::string quoted_char_debug(std::uint8_t code);

}  // namespace qzfastobjects::user_friendly
