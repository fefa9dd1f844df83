#pragma once
// What a frame writer sends as a message's body.

#include "qzfastobjects/body/wire_bytes.hpp"
#include "qzfastobjects/message/message_errors.hpp"
#include "qzfastobjects/payload/payload.hpp"

namespace qzfastobjects::message {

// A stream is refused (its bytes go through the transport, after a header of its own);
// a trivial body (an uncompressed STP of nil, [] or {}) goes as no body at all; otherwise
// the body's wire bytes: Raw bytes lent as received, a container newly encoded, none for
// Empty. The encoder's error is returned unchanged.
Result<body::WireBytes, WireError> frame_body_bytes(const payload::Payload& body);

}  // namespace qzfastobjects::message
