#pragma once
// The response frame header: a first byte with the version, the command kind and a nibble
// that holds either the flags for cookies and body or, in the one-byte-short forms, a small
// integer or text length; then the command, the cookie section and the declared body
// length, all measured with FrameVarint. The body follows the header.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/frame/frame_messages.hpp"
#include "qzfastobjects/frame/payload_mode.hpp"
#include "qzfastobjects/tools/command_value.hpp"

namespace qzfastobjects::frame {

// The command as the header carries it: the boolean, the integer, or a view of the text or
// bytes. Alternative index == tools::CommandValue::Kind.
using CommandView = std::variant<bool, std::uint64_t, std::string_view, common::ByteSpan>;
using CommandKind = tools::CommandValue::Kind;

struct ResponseFrameHeader {
    PayloadMode payload_mode = PayloadMode::None;
    std::uint64_t declared_length = 0;  // meaningful in Declared mode only
    CommandView command = false;
    std::optional<common::ByteSpan> cookies{};  // absent: no cookie section
    std::uint8_t version = 0;
    std::size_t header_length = 0;  // decoder output: bytes the header occupies

    CommandKind command_kind() const { return static_cast<CommandKind>(command.index()); }
};

// Appends the header to `out`. Without cookies or body an integer, text length or byte
// length below 15 travels in the first byte itself. A text or bytes command in flag form
// never starts a frame that may be as long as the short form of its first byte (see
// flag_form_may_be_short): its length field, and if that is not enough its cookie length
// field, is written wider than needed. Errors, in this order: a version above 3 (Invalid
// "version must be 0..3"); an integer command, a command length, a cookie length or a
// declared length of 2^62 or more (TooLarge). On error nothing is appended.
Result<void, WireError> encode_response_header(const ResponseFrameHeader& header, common::Bytes& out);

// How long a whole frame that starts with `first` is when it is a short form: one byte for
// an integer, the nibble plus one for a text or bytes command; none for a boolean, a nibble
// of 15 or a version other than 0. A whole-buffer reader takes a frame of that length for
// the short form before it tries the header rule.
std::optional<std::size_t> short_form_length(std::uint8_t first);

// Whether `header`, read by decode_response_header from bytes that start with `first`, is a
// text or bytes command in flag form whose frame may be exactly short_form_length(first)
// long: a frame without a declared body that ends there, a declared body that ends there, or
// a body to the end that starts there or before. Such a frame is byte for byte a short form,
// and the writer never makes one. A header-first reader takes it for the short form only where
// the header fixes the frame's end (no body, or a declared one); a body to the end may run past.
bool flag_form_may_be_short(std::uint8_t first, const ResponseFrameHeader& header);

// Reads the header at the start of `bytes`; what follows it is not looked at. Every
// shortage is Truncated; a version other than 0 is Invalid "Unsupported version"; a text
// command that is not UTF-8 is Invalid "invalid utf-8".
//
// The first byte alone cannot tell an inline integer or length of 4 to 14 from the flag
// form with the same nibble: this decoder always takes the flag form. Only a reader that
// knows where the frame ends can recognise those one-byte-short frames.
Result<ResponseFrameHeader, WireError> decode_response_header(common::ByteSpan bytes);

// An owned command made from a decoded header: text and bytes are copied out of the frame.
tools::CommandValue command_value_from_header(const ResponseFrameHeader& header);

// A view of `command` for the writer; it lives as long as `command` does.
CommandView command_view(const tools::CommandValue& command);

}  // namespace qzfastobjects::frame
