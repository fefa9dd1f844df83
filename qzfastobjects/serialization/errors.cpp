#include "qzfastobjects/serialization/errors.hpp"

namespace qzfastobjects::serialization {

std::string_view message(MsgpackError error) {
    switch (error) {
        case MsgpackError::RecursionLimit: return "msgpack recursion limit exceeded";
        case MsgpackError::Truncated: return "truncated msgpack data";
        case MsgpackError::ExtraBytes: return "extra bytes after msgpack value";
        case MsgpackError::ReservedMarker: return "reserved msgpack marker 0xc1";
        case MsgpackError::InvalidUtf8: return "invalid utf-8 in msgpack str";
        case MsgpackError::InvalidTimestamp: return "invalid msgpack timestamp payload";
        case MsgpackError::ExtCodeRange: return "msgpack ext code must be 0..=127";
        case MsgpackError::InvalidValue: return "invalid value for msgpack encoding";
    }
    return "invalid value for msgpack encoding";
}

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
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\")";
}

}  // namespace qzfastobjects::serialization
