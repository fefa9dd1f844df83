#pragma once
// The response as the core holds it: a command, cookies, a body and a protocol version,
// and the frames it is written to and read from. Besides the header rule, a whole buffer
// may hold one of the short forms the header writer emits for a bare small command; only a
// reader that knows where the frame ends can recognise those by their length. The writers
// never make a flag-form frame of that length, so a flag-form header whose frame is that
// long is read as the short form by both parses, where the header says where the frame ends.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/cookies/cookie_store.hpp"
#include "qzfastobjects/frame/payload_mode.hpp"
#include "qzfastobjects/message/body_wire.hpp"
#include "qzfastobjects/message/message_errors.hpp"
#include "qzfastobjects/message/parsed_header.hpp"
#include "qzfastobjects/payload/payload.hpp"
#include "qzfastobjects/serialization/value.hpp"
#include "qzfastobjects/tools/command_value.hpp"

namespace qzfastobjects::message {

using common::ByteSpan;
using common::Bytes;

struct RsQzResponse;
using ParsedResponseHeader = ParsedHeader<RsQzResponse>;

struct RsQzResponse {
    // Kept as given: the text "ok" stays text here and goes on the wire as boolean true.
    tools::CommandValue command;
    cookies::Cookies cookies;
    payload::Payload body;
    std::uint8_t version = 0;

    // Appends the whole frame: the header, then the body (none when trivial). Errors: a
    // stream body ("stream payload must be sent via serialize_header + streaming, not
    // serialize()"), the body's encoder error ("bad msgpack payload" for a value that cannot
    // be encoded), the header writer's. On error `out` is as it was.
    Result<void, WireError> serialize(Bytes& out) const;
    // What serialize writes, planned: its size is known before anything is written. The
    // plan lends the body's bytes; the response must outlive it unchanged.
    Result<FramePlan, WireError> frame_plan() const;
    Result<Bytes, WireError> serialize_to_vec() const;
    // The header alone, announcing the body's real length; a stream is refused as above.
    Result<Bytes, WireError> serialize_payload_frame() const;
    // The header alone for a body a transport sends later, with the mode and length given;
    // the body itself is not looked at.
    Result<Bytes, WireError> serialize_header(frame::PayloadMode mode, std::uint64_t declared_length) const;

    // One whole frame: a short form (one byte holding an integer below 15, or one byte and
    // a text or byte string of under 15 bytes, recognised by the buffer's length), else the
    // header rule with the body range and cookie checks of the request. A short-form text
    // that is not UTF-8: "invalid utf-8 in command".
    static Result<RsQzResponse, WireError> deserialize(ByteSpan frame);
    // The header at the start of `bytes` by the header rule, with an Empty body; but a text
    // or bytes flag form without a body, or with a declared one, whose frame is exactly as
    // long as the short form of its first byte (frame::flag_form_may_be_short) is read as
    // that short form, Truncated until all its bytes are there. A header with a body to the
    // end is read by the header rule alone. Truncated otherwise only while the header is
    // incomplete: a cookie section wholly present whose encoding is cut short is "truncated
    // cookie section".
    static Result<ParsedResponseHeader, WireError> deserialize_header(ByteSpan bytes);
};

}  // namespace qzfastobjects::message
