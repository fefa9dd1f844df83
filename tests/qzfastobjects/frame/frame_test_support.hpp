#pragma once
// Text forms of decoded frame headers, so that a table row can state a whole header in one
// string and a failed comparison shows every field. Shared with the frame header fuzz target.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "qzfastobjects/frame/request_header.hpp"
#include "qzfastobjects/frame/response_header.hpp"
#include "tests/qzfastobjects/support/hex.hpp"

namespace qzfastobjects::frame::testing {

inline common::ByteSpan bytes_of(std::string_view text) { return common::as_bytes(text); }

inline std::string describe_mode(PayloadMode mode, std::uint64_t declared_length) {
    switch (mode) {
        case PayloadMode::None: return "none";
        case PayloadMode::ToEnd: return "to-end";
        case PayloadMode::Declared: return "declared " + std::to_string(declared_length);
    }
    return "?";
}

inline std::string describe_cookies(const std::optional<common::ByteSpan>& cookies) {
    return cookies ? "[" + qzfastobjects::testing::to_hex(*cookies) + "]" : "-";
}

// "transport|method|route url=[..] cookies=[..] body=..." (every field but the header length).
inline std::string describe(const RequestFrameHeader& header) {
    return std::string(header.transport) + "|" + std::string(header.method) + "|" + std::string(header.route) +
           " url=[" + qzfastobjects::testing::to_hex(header.url) + "] cookies=" + describe_cookies(header.cookies) +
           " body=" + describe_mode(header.payload_mode, header.declared_length) + " v" +
           std::to_string(header.version);
}

// "int 404 cookies=[..] body=...": the command as "bool true", "int n", "str 'text'" or
// "bytes [..]" (every field but the header length).
inline std::string describe(const ResponseFrameHeader& header) {
    std::string command;
    switch (header.command.index()) {
        case 0: command = std::get<0>(header.command) ? "bool true" : "bool false"; break;
        case 1: command = "int " + std::to_string(std::get<1>(header.command)); break;
        case 2: command = "str '" + std::string(std::get<2>(header.command)) + "'"; break;
        case 3: command = "bytes [" + qzfastobjects::testing::to_hex(std::get<3>(header.command)) + "]"; break;
    }
    return command + " cookies=" + describe_cookies(header.cookies) +
           " body=" + describe_mode(header.payload_mode, header.declared_length) + " v" +
           std::to_string(header.version);
}

// The decoded header's text form, or the error's debug form.
template <class Header>
std::string describe(const common::Result<Header, common::WireError>& result) {
    return result ? describe(*result) : result.error().debug();
}

// The header written, in hex, or the error's debug form.
inline std::string encoded(const RequestFrameHeader& header) {
    common::Bytes out;
    const auto written = encode_request_header(header, out);
    return written ? qzfastobjects::testing::to_hex(out) : written.error().debug();
}

inline std::string encoded(const ResponseFrameHeader& header) {
    common::Bytes out;
    const auto written = encode_response_header(header, out);
    return written ? qzfastobjects::testing::to_hex(out) : written.error().debug();
}

}  // namespace qzfastobjects::frame::testing
