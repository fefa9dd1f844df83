#include "qzfastobjects/message/body_wire.hpp"

namespace qzfastobjects::message {

Result<body::WireBytes, WireError> frame_body_bytes(const payload::Payload& body) {
    const body::TempDataObject* held = body.eager();
    if (held == nullptr) return Unexpected(WireError::invalid(kStreamBody));
    if (held->is_trivial()) return body::WireBytes::none();
    return held->to_wire();
}

}  // namespace qzfastobjects::message
