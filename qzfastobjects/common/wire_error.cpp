/*
 * Turns a WireError into text. message() gives the readable sentence, and debug() gives a compact
 * form naming the kind, with an Invalid reason quoted.
 */
#include "qzfastobjects/common/wire_error.hpp"

namespace qzfastobjects::common {

std::string WireError::message() const {
    switch (kind_) {
        case Kind::Truncated: return "truncated wire buffer";
        case Kind::TooLarge: return "value too large for wire encoding";
        case Kind::Invalid: return "invalid wire data: " + std::string(reason_);
    }
    return {};
}

std::string WireError::debug() const {
    switch (kind_) {
        case Kind::Truncated: return "Truncated";
        case Kind::TooLarge: return "TooLarge";
        case Kind::Invalid: break;
    }
    std::string out = "Invalid(\"";
    for (char c : reason_) {
        // Each quote or backslash in the reason is preceded by a backslash, so the quoted reason
        // stays unambiguous.
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\")";
}

}  // namespace qzfastobjects::common
