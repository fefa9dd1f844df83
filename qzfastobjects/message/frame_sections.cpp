/*
 * Finds the body of a whole frame from the payload mode its header gives and packs those bytes
 * into the body a parse keeps. It also checks and copies a cookie section. When a header-first
 * parse already holds the whole section, a Truncated result from the cookie check becomes the
 * truncated-cookie-section reason, because no later byte can complete it.
 */
#include "qzfastobjects/message/frame_sections.hpp"

#include "qzfastobjects/cookies/decode_cookies.hpp"

namespace qzfastobjects::message {

Result<std::optional<ByteSpan>, WireError> whole_frame_body(ByteSpan frame, frame::PayloadMode mode,
                                                            std::uint64_t declared_length,
                                                            std::size_t header_length) {
    // For example, a 20-byte frame with a 12-byte header leaves a rest of 8: a declared length of
    // 8 passes, 9 is Truncated and 7 is Trailing bytes.
    const std::size_t rest = frame.size() - header_length;
    switch (mode) {
        case frame::PayloadMode::None:
            if (rest != 0) return Unexpected(WireError::invalid(kTrailingBytes));
            return std::optional<ByteSpan>();
        case frame::PayloadMode::ToEnd:
            return std::optional<ByteSpan>(frame.subspan(header_length));
        case frame::PayloadMode::Declared:
            // Compared against what remains, so a length near 2^64 cannot wrap the end.
            if (declared_length > rest) return Unexpected(WireError::truncated());
            if (declared_length < rest) return Unexpected(WireError::invalid(kTrailingBytes));
            return std::optional<ByteSpan>(frame.subspan(header_length));
    }
    // Reached only for a mode value outside the three enumerators.
    return Unexpected(WireError::invalid(kTrailingBytes));
}

body::TempDataObject packed_body(const std::optional<ByteSpan>& bytes) {
    if (!bytes) return body::TempDataObject::empty();
    return body::TempDataObject::raw(common::SharedBytes::copy_of(*bytes));
}

Result<cookies::Cookies, WireError> read_cookie_section(const std::optional<ByteSpan>& section, ParseScope scope) {
    if (!section) return cookies::Cookies();
    if (auto checked = cookies::decode_cookies_exact(*section); !checked) {
        if (scope == ParseScope::HeaderFirst && checked.error().kind() == WireError::Kind::Truncated)
            return Unexpected(WireError::invalid(kTruncatedCookieSection));
        return Unexpected(checked.error());
    }
    // The store is copied only after the check passes, so no store is built from bytes that failed
    // to decode.
    return cookies::Cookies::copy_of(*section);
}

}  // namespace qzfastobjects::message
