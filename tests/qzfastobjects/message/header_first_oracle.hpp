#pragma once
// What a header-first parse must agree on with the whole-frame parse of the same bytes,
// shared by the request and response fuzz targets: the two parses make the same checks
// but the body range, so their results differ only where the body range decides. Beside it,
// the checks both targets make of a header on its own.

#include <string>

#include "message_test_support.hpp"

namespace qzfastobjects::message::testing {

// The error the body range gives a whole buffer whose header reads as `parsed`, or none
// when the buffer holds exactly the frame.
template <class Parsed>
std::optional<WireError> body_range_error(const Parsed& parsed, std::size_t size) {
    const std::size_t rest = size - parsed.header_length;
    switch (parsed.payload_mode) {
        case frame::PayloadMode::None:
            if (rest != 0) return WireError::invalid(kTrailingBytes);
            return std::nullopt;
        case frame::PayloadMode::ToEnd: return std::nullopt;
        case frame::PayloadMode::Declared:
            if (parsed.declared_length > rest) return WireError::truncated();
            if (parsed.declared_length < rest) return WireError::invalid(kTrailingBytes);
            return std::nullopt;
    }
    return std::nullopt;
}

// "" when `head` (deserialize_header) and `whole` (deserialize) of the same `size` bytes
// agree, else what differs. `without_body` is the whole parse's message with its body
// dropped; `header_of` gives the header-first message.
template <class Whole, class Head, class HeaderOf, class WithoutBody>
std::string header_first_disagreement(const Whole& whole, const Head& head, std::size_t size, HeaderOf header_of,
                                      WithoutBody without_body) {
    if (!head) {
        const WireError e = head.error();
        if (whole) return "whole parse accepts what the header-first parse refuses: " + e.debug();
        if (e == WireError::truncated() && whole.error() != e) return "incomplete header, whole " + describe(whole);
        const bool body_range = whole.error() == WireError::truncated() ||
                                whole.error() == WireError::invalid(kTrailingBytes);
        if (e == WireError::invalid(kTruncatedCookieSection)) {
            if (!body_range) return "cut cookie section, whole " + describe(whole);
        } else if (whole.error() != e && !body_range) {
            return "header-first " + e.debug() + ", whole " + describe(whole);
        }
        return "";
    }
    if (head->header_length > size) return "header longer than the input";
    const std::optional<WireError> range = body_range_error(*head, size);
    if (range) {
        if (whole || whole.error() != *range) return "body range " + range->debug() + ", whole " + describe(whole);
        return "";
    }
    if (!whole) return "header-first accepts, whole " + describe(whole);
    if (describe(header_of(*head)) != describe(without_body(*whole)))
        return "fields differ: " + describe(*head) + " / " + describe(whole);
    return "";
}

// The message with its body dropped: all a header-first parse knows of it.
template <class Message>
Message without_body(Message message) {
    message.body = payload::Payload();
    return message;
}

// The header alone, in a buffer of exactly its length, reads as `head`, and cut by one
// byte is incomplete.
template <class Message, class Parsed>
bool header_alone_agrees(common::ByteSpan input, const Parsed& head) {
    const common::Bytes alone(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(head.header_length));
    if (describe(Message::deserialize_header(alone)) != describe(head)) return false;
    const auto cut = Message::deserialize_header(common::ByteSpan(alone).first(alone.size() - 1));
    return !cut && cut.error() == WireError::truncated();
}

// A header-first parse is incomplete only while the frame header itself is: a reader that
// waits for more bytes must be able to get an answer from them.
template <class Head, class DecodeFrameHeader>
bool incomplete_only_in_header(common::ByteSpan input, const Head& head, DecodeFrameHeader decode_frame_header) {
    if (head || head.error() != WireError::truncated()) return true;
    const auto header = decode_frame_header(input);
    return !header && header.error() == WireError::truncated();
}

}  // namespace qzfastobjects::message::testing
