#pragma once
// The request as the core holds it: URL, transport, method and route, cookies, body and
// protocol version, and the frames it is written to and read from. The byte layout is the
// frame header's; this is where the URL is rendered and parsed, the cookie section checked
// and the body sliced out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/cookies/cookie_store.hpp"
#include "qzfastobjects/frame/code_tables.hpp"
#include "qzfastobjects/frame/payload_mode.hpp"
#include "qzfastobjects/message/body_wire.hpp"
#include "qzfastobjects/message/client_identity.hpp"
#include "qzfastobjects/message/message_errors.hpp"
#include "qzfastobjects/message/parsed_header.hpp"
#include "qzfastobjects/message/shared_text.hpp"
#include "qzfastobjects/payload/payload.hpp"
#include "qzfastobjects/url/url.hpp"

namespace qzfastobjects::message {

using common::ByteSpan;
using common::Bytes;

struct RsQzRequest;
using ParsedRequestHeader = ParsedHeader<RsQzRequest>;

struct RsQzRequest {
    url::Url url;
    SharedText transport{frame::kBaseTransport};
    // Kept with the case of its letters as given; only the frame lower-cases it.
    SharedText method{frame::kBaseMethod};
    SharedText route{frame::kBaseRoute};
    cookies::Cookies cookies;
    payload::Payload body;
    // Set by the server side at ingress; absent in every request built or parsed here.
    std::optional<ClientIdentity> client_identity;
    std::uint8_t version = 0;

    // Appends the whole frame: the header, then the body (none when trivial; declared
    // length otherwise). Errors: a stream body ("stream payload must be sent via
    // serialize_header + streaming, not serialize()"), the body encoder's, the header
    // writer's. On error `out` is as it was.
    Result<void, WireError> serialize(Bytes& out) const;
    // What serialize writes, planned: its size is known before anything is written. The
    // plan lends the body's bytes; the request must outlive it unchanged.
    Result<FramePlan, WireError> frame_plan() const;
    Result<Bytes, WireError> serialize_to_vec() const;
    // The header alone, announcing the body's real length; errors as serialize.
    Result<Bytes, WireError> serialize_header() const;
    // The header alone for a body a transport sends later, with the mode and length given
    // (as the response's); the body itself is not looked at.
    Result<Bytes, WireError> serialize_header(frame::PayloadMode mode, std::uint64_t declared_length) const;

    // One whole frame. Checked in this order: the header, the body range (none and
    // declared bodies must end the buffer: Truncated when short, "Trailing bytes" when
    // long), the URL text ("invalid utf-8 in url"), its parse ("invalid url"), the cookie
    // section (decode_cookies_exact's error). The body stays packed (Raw).
    static Result<RsQzRequest, WireError> deserialize(ByteSpan frame);
    // The header at the start of `bytes`, nothing after it looked at; the same checks but
    // the body range, with an Empty body. Truncated only while the header is incomplete:
    // a cookie section wholly present whose encoding is cut short is "truncated cookie
    // section".
    static Result<ParsedRequestHeader, WireError> deserialize_header(ByteSpan bytes);
};

// The frame header behind serialize and serialize_header: the URL goes through this
// thread's scratch, the header is written with declared mode when there is a body (a
// request never says "to the end") and with a cookie section when `cookies` is given.
Result<Bytes, WireError> write_request_frame_header(const RsQzRequest& request, std::optional<ByteSpan> cookies,
                                                    std::optional<std::uint64_t> body_length);

}  // namespace qzfastobjects::message
