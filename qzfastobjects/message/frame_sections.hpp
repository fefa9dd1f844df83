#pragma once
// What the request and response parsers share: the two parses themselves, and once a frame
// header is read, where the body lies in a whole buffer and the check of the cookie section.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "qzfastobjects/body/temp_data_object.hpp"
#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/cookies/cookie_store.hpp"
#include "qzfastobjects/frame/payload_mode.hpp"
#include "qzfastobjects/message/message_errors.hpp"
#include "qzfastobjects/message/parsed_header.hpp"

namespace qzfastobjects::message {

using common::ByteSpan;

// How much of the frame the caller holds: all of it, or at least its header (more may
// follow later).
enum class ParseScope { WholeFrame, HeaderFirst };

// The body of a whole frame whose header ends at `header_length`: none in mode none,
// where the frame must end with the header ("Trailing bytes"); the rest of the buffer,
// possibly empty, in mode to end; exactly the declared length in mode declared, where a
// shorter buffer is Truncated and a longer one "Trailing bytes".
Result<std::optional<ByteSpan>, WireError> whole_frame_body(ByteSpan frame, frame::PayloadMode mode,
                                                            std::uint64_t declared_length,
                                                            std::size_t header_length);

// The body a parse keeps: Empty without one, else a copy of the bytes, still packed.
body::TempDataObject packed_body(const std::optional<ByteSpan>& bytes);

// The cookie store of a frame's cookie section: empty without one; otherwise the section
// must pass decode_cookies_exact and is copied. A header-first parse only runs once the
// header, and so the whole section, is in the buffer: there a Truncated from the check is
// "truncated cookie section", never a header still incomplete.
Result<cookies::Cookies, WireError> read_cookie_section(const std::optional<ByteSpan>& section, ParseScope scope);

// The two parses of a message. `decode_header(bytes)` reads the frame header at the start of
// the bytes; `of_header(header, scope)` builds the message of a decoded header with every
// check but the body range. A whole frame checks the body range before the message.
template <class Message, auto decode_header, auto of_header>
Result<Message, WireError> parse_whole_frame(ByteSpan frame) {
    const auto header = QZ_TRY(decode_header(frame));
    const std::optional<ByteSpan> body_bytes =
        QZ_TRY(whole_frame_body(frame, header.payload_mode, header.declared_length, header.header_length));
    Result<Message, WireError> message = of_header(header, ParseScope::WholeFrame);
    // Copied last, once nothing can fail any more.
    if (message) message->body = packed_body(body_bytes);
    return message;
}

template <class Message, auto decode_header, auto of_header>
Result<ParsedHeader<Message>, WireError> parse_header_first(ByteSpan bytes) {
    const auto header = QZ_TRY(decode_header(bytes));
    return ParsedHeader<Message>{
        QZ_TRY(of_header(header, ParseScope::HeaderFirst)),
        header.payload_mode,
        header.declared_length,
        header.header_length,
    };
}

}  // namespace qzfastobjects::message
