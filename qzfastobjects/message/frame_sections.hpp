#pragma once
// What the request and response parsers share once a frame header is read: where the body
// lies in a whole buffer, and the check of the cookie section.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "qzfastobjects/body/temp_data_object.hpp"
#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/cookies/cookie_store.hpp"
#include "qzfastobjects/frame/payload_mode.hpp"
#include "qzfastobjects/message/message_errors.hpp"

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

}  // namespace qzfastobjects::message
