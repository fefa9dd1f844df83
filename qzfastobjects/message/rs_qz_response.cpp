#include "qzfastobjects/message/rs_qz_response.hpp"

#include <string_view>

#include "qzfastobjects/common/utf8.hpp"
#include "qzfastobjects/frame/response_header.hpp"
#include "qzfastobjects/message/body_wire.hpp"
#include "qzfastobjects/message/frame_sections.hpp"

namespace qzfastobjects::message {
namespace {

using frame::PayloadMode;
using tools::CommandValue;

constexpr std::size_t kHeaderSlack = 64;

std::optional<ByteSpan> cookie_section(const cookies::Cookies& store) {
    if (store.empty()) return std::nullopt;
    return store.bytes();
}

// CommandValue::serializable without the copy: the text "ok" travels as boolean true.
frame::CommandView wire_command(const CommandValue& command) {
    if (const std::string* text = command.if_str(); text != nullptr && *text == "ok") return true;
    return frame::command_view(command);
}

frame::ResponseFrameHeader frame_header(const CommandValue& command, std::optional<ByteSpan> cookies,
                                        std::uint8_t version, PayloadMode mode, std::uint64_t declared_length) {
    frame::ResponseFrameHeader header;
    header.payload_mode = mode;
    header.declared_length = declared_length;
    header.command = wire_command(command);
    header.cookies = cookies;
    header.version = version;
    return header;
}

frame::ResponseFrameHeader body_header(const RsQzResponse& response, const std::optional<body::WireParts>& parts) {
    return frame_header(response.command, cookie_section(response.cookies), response.version,
                        parts ? PayloadMode::Declared : PayloadMode::None, parts ? parts->size() : 0);
}

// The header of the short form that `frame`, exactly short_form_length(frame[0]) bytes,
// holds: the command alone.
Result<frame::ResponseFrameHeader, WireError> short_form_header(ByteSpan frame) {
    frame::ResponseFrameHeader header;
    header.header_length = frame.size();
    const std::uint8_t nibble = frame[0] & 0x0F;
    const ByteSpan bytes = frame.subspan(1);
    switch (static_cast<CommandValue::Kind>(frame[0] >> 4)) {
        case CommandValue::Kind::Int: header.command = std::uint64_t{nibble}; break;
        case CommandValue::Kind::Bytes: header.command = bytes; break;
        default:
            if (!common::is_valid_utf8(bytes)) return Unexpected(WireError::invalid(kCommandNotUtf8));
            header.command = common::as_text(bytes);
    }
    return header;
}

// A whole buffer is a short form when its length is the one its first byte gives; any other
// buffer is read by the header rule.
Result<frame::ResponseFrameHeader, WireError> whole_frame_reading(ByteSpan frame) {
    if (frame.empty()) return Unexpected(WireError::truncated());
    if (const auto length = frame::short_form_length(frame[0]); length && frame.size() == *length)
        return short_form_header(frame);
    return frame::decode_response_header(frame);
}

// The header rule, except where the header itself fixes where its frame ends (no body, or a
// declared one) at the length of the short form of its first byte: those bytes are that short
// form, as the whole-buffer reading takes them, and the writers never make such a flag form.
// A header with a body to the end fixes no end, so it is read by the header rule alone,
// whatever follows: that is how every writer of the header rule means it.
Result<frame::ResponseFrameHeader, WireError> header_first_reading(ByteSpan bytes) {
    frame::ResponseFrameHeader header = QZ_TRY(frame::decode_response_header(bytes));
    if (header.payload_mode == PayloadMode::ToEnd || !frame::flag_form_may_be_short(bytes[0], header)) return header;
    const std::size_t length = *frame::short_form_length(bytes[0]);
    if (bytes.size() < length) return Unexpected(WireError::truncated());
    return short_form_header(bytes.first(length));
}

Result<RsQzResponse, WireError> response_of_header(const frame::ResponseFrameHeader& header, ParseScope scope) {
    RsQzResponse response;
    response.cookies = QZ_TRY(read_cookie_section(header.cookies, scope));
    response.command = frame::command_value_from_header(header);
    return response;
}

}  // namespace

Result<FramePlan, WireError> RsQzResponse::frame_plan() const {
    std::optional<body::WireParts> parts = QZ_TRY(frame_body_parts(body));
    FramePlan plan;
    plan.header.reserve(cookies.bytes().size() + kHeaderSlack);
    QZ_TRY(frame::encode_response_header(body_header(*this, parts), plan.header));
    plan.body = std::move(parts);
    return plan;
}

Result<void, WireError> RsQzResponse::serialize(Bytes& out) const { return append_frame(*this, out); }

Result<Bytes, WireError> RsQzResponse::serialize_to_vec() const { return frame_to_vec(*this); }

Result<Bytes, WireError> RsQzResponse::serialize_payload_frame() const {
    // Only the body's length is needed: a payload stored as is is lent, not copied; a
    // compressed one is compressed (once: the body keeps its wire form).
    return std::move(QZ_TRY(frame_plan()).header);
}

Result<Bytes, WireError> RsQzResponse::serialize_header(PayloadMode mode, std::uint64_t declared_length) const {
    Bytes out;
    out.reserve(cookies.bytes().size() + kHeaderSlack);
    QZ_TRY(frame::encode_response_header(
        frame_header(command, cookie_section(cookies), version, mode, declared_length), out));
    return out;
}

Result<RsQzResponse, WireError> RsQzResponse::deserialize(ByteSpan frame) {
    return parse_whole_frame<RsQzResponse, whole_frame_reading, response_of_header>(frame);
}

Result<ParsedResponseHeader, WireError> RsQzResponse::deserialize_header(ByteSpan bytes) {
    return parse_header_first<RsQzResponse, header_first_reading, response_of_header>(bytes);
}

}  // namespace qzfastobjects::message
