/*
 * Renders a PayloadError as text; a Wire error prefixes the WireError's own message.
 */
#include "qzfastobjects/payload/payload_error.hpp"

namespace qzfastobjects::payload {

std::string PayloadError::message() const {
    switch (kind_) {
        case Kind::Wire: return "payload wire error: " + wire_.message();
        case Kind::StreamEnded: return "payload stream ended before completion";
        case Kind::ExceedsDeclared: return "payload exceeds declared length";
        case Kind::AlreadyConsumed: return "payload source already consumed";
        case Kind::TeeAttached: return "payload tee observer already attached";
    }
    // Reached only for a Kind outside the enumerators, which then reads like StreamEnded, the
    // default kind.
    return "payload stream ended before completion";
}

}  // namespace qzfastobjects::payload
