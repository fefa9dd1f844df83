/*
 * Maps each MsgpackError to the fixed text that callers pass on. The switch has a case for every
 * enumerator; a value outside them falls through to the InvalidValue text after the switch.
 */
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
    // Reached only by a value that matches no enumerator, such as 8 cast to MsgpackError.
    return "invalid value for msgpack encoding";
}

}  // namespace qzfastobjects::serialization
