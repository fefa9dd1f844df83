// Request and response frame headers over arbitrary bytes. Each decoder runs on the input
// and on the header alone in a buffer of exactly its length, so that a read past the header
// trips the address sanitizer; both must agree. Every view a decoded header holds lies in
// the header. The header cut by one byte is Truncated. A decoded header is written again
// and read back to the same header (the method lower-cased), and writing that gives the same
// bytes, except for the response forms the decoder cannot tell apart from flag forms (an
// inline integer or length of 4 to 14 with neither cookies nor body), which it only writes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "qzfastobjects/frame/request_header.hpp"
#include "qzfastobjects/frame/response_header.hpp"
#include "tests/qzfastobjects/frame/frame_test_support.hpp"

using namespace qzfastobjects;
using namespace qzfastobjects::frame;
using frame::testing::describe;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Whether `view` is empty or lies within the first `length` bytes of `input`.
bool within(common::ByteSpan input, std::size_t length, common::ByteSpan view) {
    if (view.empty()) return true;
    const auto* begin = input.data();
    return view.data() >= begin && view.data() + view.size() <= begin + length;
}

bool within(common::ByteSpan input, std::size_t length, std::string_view view) {
    return within(input, length, common::as_bytes(view));
}

// A name the decoder did not take from the frame must be one of the static table names.
bool is_table_name(std::string_view name) {
    for (const auto& table : {std::span<const NameCode>(kCommonTransports), std::span<const NameCode>(kCommonMethods),
                              std::span<const NameCode>(kCommonRoutes)})
        for (const NameCode& row : table)
            if (row.name == name) return true;
    return name == kBaseTransport || name == kBaseMethod || name == kBaseRoute;
}

// Decodes `input`, and the header alone, and the header cut by one byte; returns the first.
template <class Header, class Decode>
common::Result<Header, common::WireError> decode_checked(common::ByteSpan input, Decode decode) {
    auto decoded = decode(input);
    if (!decoded) {
        check(decoded.error().kind() != common::WireError::Kind::TooLarge);
        return decoded;
    }
    const std::size_t length = decoded->header_length;
    check(length >= 1 && length <= input.size());
    const common::Bytes alone(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(length));
    const auto again = decode(common::ByteSpan(alone));
    check(again.has_value() && again->header_length == length && describe(*again) == describe(*decoded));
    const common::Bytes cut(alone.begin(), alone.end() - 1);
    const auto short_one = decode(common::ByteSpan(cut));
    check(!short_one && short_one.error() == common::WireError::truncated());
    return decoded;
}

void request_round(common::ByteSpan input) {
    const auto decoded = decode_checked<RequestFrameHeader>(input, decode_request_header);
    if (!decoded) return;
    const RequestFrameHeader& header = *decoded;
    const std::size_t length = header.header_length;
    for (std::string_view name : {header.transport, header.method, header.route})
        check(within(input, length, name) || is_table_name(name));
    check(within(input, length, header.url));
    check(!header.cookies || within(input, length, *header.cookies));

    common::Bytes written;
    check(encode_request_header(header, written).has_value());
    const auto reread = decode_request_header(written);
    check(reread.has_value() && reread->header_length == written.size());
    std::string method(header.method);
    for (char& c : method)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    RequestFrameHeader expected = header;
    expected.method = method;
    check(describe(*reread) == describe(expected));
    common::Bytes rewritten;
    check(encode_request_header(*reread, rewritten).has_value() && rewritten == written);
}

// An integer, text or bytes command that the writer puts in the first byte though the
// decoder reads that byte as a flag form.
bool writes_ambiguous_short_form(const ResponseFrameHeader& header) {
    if (header.command.index() == 0 || header.cookies || header.payload_mode != PayloadMode::None) return false;
    std::uint64_t number = 0;
    if (const auto* value = std::get_if<std::uint64_t>(&header.command)) number = *value;
    if (const auto* text = std::get_if<std::string_view>(&header.command)) number = text->size();
    if (const auto* bytes = std::get_if<common::ByteSpan>(&header.command)) number = bytes->size();
    return number >= 4 && number <= 14;
}

void response_round(common::ByteSpan input) {
    const auto decoded = decode_checked<ResponseFrameHeader>(input, decode_response_header);
    if (!decoded) return;
    const ResponseFrameHeader& header = *decoded;
    const std::size_t length = header.header_length;
    if (const auto* text = std::get_if<std::string_view>(&header.command)) check(within(input, length, *text));
    if (const auto* bytes = std::get_if<common::ByteSpan>(&header.command)) check(within(input, length, *bytes));
    check(!header.cookies || within(input, length, *header.cookies));
    check(command_value_from_header(header).kind() == header.command_kind());

    common::Bytes written;
    check(encode_response_header(header, written).has_value());
    if (writes_ambiguous_short_form(header)) return;
    const auto reread = decode_response_header(written);
    check(reread.has_value() && reread->header_length == written.size());
    check(describe(*reread) == describe(header));
    common::Bytes rewritten;
    check(encode_response_header(*reread, rewritten).has_value() && rewritten == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const common::ByteSpan input(data, size);
    request_round(input);
    response_round(input);
    return 0;
}
