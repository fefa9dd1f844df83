#include "qzfastobjects/user_friendly/user_friendly_error.hpp"

#include <cstdio>

namespace qzfastobjects::user_friendly {

namespace {

// Within U+0000..U+00FF the characters a debug rendering escapes as \u{..} are the C0 and C1
// controls, DEL, the no-break space U+00A0 and the soft hyphen U+00AD; every other one is
// printable and written as itself.
bool is_printable(std::uint8_t code) {
    if (code < 0x20) return false;
    if (code >= 0x7F && code <= 0xA0) return false;
    return code != 0xAD;
}

void append_utf8(std::string& out, std::uint8_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace

std::string quoted_char_debug(std::uint8_t code) {
    std::string out = "'";
    switch (code) {
        case '\'': out += "\\'"; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            if (is_printable(code)) {
                append_utf8(out, code);
            } else {
                char hex[16];
                std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(code));
                out += hex;
            }
    }
    out.push_back('\'');
    return out;
}

std::string UserFriendlyError::message() const {
    switch (kind_) {
        case Kind::InvalidChar: break;
    }
    return "invalid userFriendly char " + quoted_char_debug(byte_);
}

}  // namespace qzfastobjects::user_friendly
