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

// The first byte of every form: bits 7-6 version, bits 5-4 command kind, bits 3-0 nibble.
constexpr std::uint8_t kMaxFirstByte = 0x3F;
constexpr std::uint8_t kShortLimit = 15;  // a nibble of 15 announces a FrameVarint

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

// A whole buffer holding one of the short forms, or none when it holds another frame.
std::optional<Result<RsQzResponse, WireError>> short_form(ByteSpan frame) {
    if (frame.empty() || frame[0] > kMaxFirstByte) return std::nullopt;
    const auto kind = static_cast<CommandValue::Kind>(frame[0] >> 4);
    const std::uint8_t nibble = frame[0] & 0x0F;
    if (nibble >= kShortLimit || kind == CommandValue::Kind::Bool) return std::nullopt;
    RsQzResponse response;
    if (kind == CommandValue::Kind::Int) {
        if (frame.size() != 1) return std::nullopt;
        response.command = CommandValue::from_int(nibble);
        return response;
    }
    if (frame.size() != std::size_t{nibble} + 1) return std::nullopt;
    const ByteSpan bytes = frame.subspan(1);
    if (kind == CommandValue::Kind::Bytes) {
        response.command = CommandValue::from_bytes(Bytes(bytes.begin(), bytes.end()));
        return response;
    }
    if (!common::is_valid_utf8(bytes)) return Unexpected(WireError::invalid(kCommandNotUtf8));
    response.command = CommandValue::from_str(std::string(common::as_text(bytes)));
    return response;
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

Result<void, WireError> RsQzResponse::serialize(Bytes& out) const {
    QZ_TRY(frame_plan()).append_to(out);
    return {};
}

Result<Bytes, WireError> RsQzResponse::serialize_to_vec() const {
    Bytes out;
    QZ_TRY(serialize(out));
    return out;
}

Result<Bytes, WireError> RsQzResponse::serialize_payload_frame() const {
    // Only the body's length is needed: a container's header is written, its payload lent.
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
    if (auto parsed = short_form(frame)) return std::move(*parsed);
    return parse_whole_frame<RsQzResponse, frame::decode_response_header, response_of_header>(frame);
}

Result<ParsedResponseHeader, WireError> RsQzResponse::deserialize_header(ByteSpan bytes) {
    return parse_header_first<RsQzResponse, frame::decode_response_header, response_of_header>(bytes);
}

}  // namespace qzfastobjects::message
