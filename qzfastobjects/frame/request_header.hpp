#pragma once
// The request frame header: a flags byte that carries the version and says how each of
// transport, method and route travels (a base name as one bit, a common name as a code,
// anything else as length-prefixed text), the explicit texts, a descriptor byte, the URL
// and cookie sections with lengths as wide as they need, and the declared body length.
// The body follows the header; reading and slicing it is the request's business.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/frame/code_tables.hpp"
#include "qzfastobjects/frame/frame_messages.hpp"
#include "qzfastobjects/frame/payload_mode.hpp"

namespace qzfastobjects::frame {

struct RequestFrameHeader {
    PayloadMode payload_mode = PayloadMode::None;
    std::uint64_t declared_length = 0;  // meaningful in Declared mode only
    // Byte strings; the decoder hands out views into the frame or the static table names.
    std::string_view transport = kBaseTransport;
    std::string_view method = kBaseMethod;
    std::string_view route = kBaseRoute;
    common::ByteSpan url{};                     // the URL's wire text, not checked here
    std::optional<common::ByteSpan> cookies{};  // absent: no cookie section
    std::uint8_t version = 0;
    std::size_t header_length = 0;  // decoder output: bytes the header occupies
};

// Appends the header to `out`; the method goes out with its ASCII capitals lowered.
// Errors, in this order: a version above 3 (Invalid "version must be 0..3"), an explicit
// transport, method or route above 255 bytes (Invalid with that word), a declared length of
// 2^62 or more (TooLarge). On error nothing is appended.
Result<void, WireError> encode_request_header(const RequestFrameHeader& header, common::Bytes& out);

// Reads the header at the start of `bytes`; what follows it is not looked at. Every
// shortage is Truncated; a version other than 0 is Invalid "Unsupported version"; an
// unassigned code is Invalid "transport", "method" or "route"; an explicit name that is not
// UTF-8 is Invalid "invalid utf-8". Checked field by field in wire order, names in the order
// transport, method, route once their codes and lengths are read.
Result<RequestFrameHeader, WireError> decode_request_header(common::ByteSpan bytes);

}  // namespace qzfastobjects::frame
