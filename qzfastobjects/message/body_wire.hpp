#pragma once
// What a frame writer sends as a message's body, and the plan of a whole frame: its size
// known before a byte is written, so the frame is written once, straight into its output.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "qzfastobjects/body/value_payload.hpp"
#include "qzfastobjects/message/message_errors.hpp"
#include "qzfastobjects/payload/payload.hpp"

namespace qzfastobjects::message {

using common::Bytes;

// A stream is refused (its bytes go through the transport, after a header of its own);
// a trivial body (an uncompressed STP of nil, [] or {}) goes as no body at all; otherwise
// the body's wire parts: Raw bytes lent as received, a container's header and its payload
// lent (or its whole encoding), none for Empty. The encoder's error is returned unchanged.
Result<std::optional<body::WireParts>, WireError> frame_body_parts(const payload::Payload& body);

// A frame ready to be written: the header, then the body's parts. The body's lent tail
// stays valid while the message is neither changed nor dropped.
struct FramePlan {
    Bytes header;
    std::optional<body::WireParts> body;

    std::size_t size() const { return header.size() + (body ? body->size() : 0); }
    // Writes size() bytes at `out`.
    void write_to(std::uint8_t* out) const;
    // Appends the frame to `out`.
    void append_to(Bytes& out) const;
};

// The whole frame of a request or response (anything with a frame_plan()) appended to
// `out`, which is left as it was on error; frame_to_vec makes new bytes of it.
template <class Message>
Result<void, WireError> append_frame(const Message& message, Bytes& out) {
    QZ_TRY(message.frame_plan()).append_to(out);
    return {};
}

template <class Message>
Result<Bytes, WireError> frame_to_vec(const Message& message) {
    Bytes out;
    QZ_TRY(append_frame(message, out));
    return out;
}

}  // namespace qzfastobjects::message
