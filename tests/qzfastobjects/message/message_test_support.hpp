#pragma once
// Builders and text forms for the message tests, shared with the message fuzz targets: a
// parsed message is shown as one line holding every field a frame carries, so a table row
// or a comparison of two parses states the whole message at once.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "qzfastobjects/message/rs_qz_request.hpp"
#include "qzfastobjects/message/rs_qz_response.hpp"
#include "tests/qzfastobjects/support/hex.hpp"

namespace qzfastobjects::message::testing {

using qzfastobjects::testing::hex;
using qzfastobjects::testing::to_hex;

inline url::Url parsed_url(std::string_view text) {
    auto parsed = url::Url::parse(text);
    return parsed ? std::move(parsed).value() : url::Url{};
}

inline std::string describe_mode(frame::PayloadMode mode, std::uint64_t declared_length) {
    switch (mode) {
        case frame::PayloadMode::None: return "none";
        case frame::PayloadMode::ToEnd: return "to-end";
        case frame::PayloadMode::Declared: return "declared " + std::to_string(declared_length);
    }
    return "?";
}

// "empty", "raw [..]", a container's kind, or "stream".
inline std::string describe_body(const payload::Payload& body) {
    const body::TempDataObject* held = body.eager();
    if (held == nullptr) return "stream";
    if (held->is_empty()) return "empty";
    if (const auto* raw = held->get_if<body::TempDataObject::Raw>()) return "raw [" + to_hex(raw->bytes) + "]";
    return std::string(container::kind_name(*held->kind()));
}

inline std::string describe_cookies(const cookies::Cookies& store) {
    return store.empty() ? "-" : "[" + to_hex(store.bytes()) + "]";
}

// "transport|method|route url=... cookies=[..] body=... v0" (the identity is never parsed).
inline std::string describe(const RsQzRequest& request) {
    return std::string(request.transport.view()) + "|" + std::string(request.method.view()) + "|" +
           std::string(request.route.view()) + " url=" + request.url.fmt() +
           " cookies=" + describe_cookies(request.cookies) + " body=" + describe_body(request.body) + " v" +
           std::to_string(request.version);
}

inline std::string describe(const tools::CommandValue& command) {
    switch (command.kind()) {
        case tools::CommandValue::Kind::Bool: return *command.if_bool() ? "bool true" : "bool false";
        case tools::CommandValue::Kind::Int: return "int " + std::to_string(*command.if_int());
        case tools::CommandValue::Kind::Str: return "str '" + *command.if_str() + "'";
        case tools::CommandValue::Kind::Bytes: return "bytes [" + to_hex(*command.if_bytes()) + "]";
    }
    return "?";
}

// "int 404 cookies=[..] body=... v0".
inline std::string describe(const RsQzResponse& response) {
    return describe(response.command) + " cookies=" + describe_cookies(response.cookies) +
           " body=" + describe_body(response.body) + " v" + std::to_string(response.version);
}

// A header-first result: the message, then "| <mode> @<header length>".
template <class Message>
std::string describe(const ParsedHeader<Message>& parsed) {
    return describe(parsed.message) + " | " + describe_mode(parsed.payload_mode, parsed.declared_length) + " @" +
           std::to_string(parsed.header_length);
}

// The parsed value's text form, or the error's debug form.
template <class T>
std::string describe(const common::Result<T, common::WireError>& result) {
    return result ? describe(*result) : result.error().debug();
}

// The bytes written, or the error's debug form.
inline std::string hex_of(const common::Result<common::Bytes, common::WireError>& result) {
    return result ? to_hex(*result) : result.error().debug();
}
inline std::string hex_of(const common::Result<std::optional<common::Bytes>, common::WireError>& result) {
    if (!result) return result.error().debug();
    return *result ? to_hex(**result) : "none";
}

// A response as the frame tests make them: a nil STP body unless another is given.
inline RsQzResponse response(tools::CommandValue command, body::TempDataObject body = body::TempDataObject(body::Stp{}),
                             common::Bytes cookie_bytes = {}) {
    RsQzResponse r;
    r.command = std::move(command);
    r.body = std::move(body);
    r.cookies = cookies::Cookies(std::move(cookie_bytes));
    return r;
}

}  // namespace qzfastobjects::message::testing
