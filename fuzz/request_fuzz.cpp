// Request frames over arbitrary bytes. The whole-frame and the header-first parse must
// agree (header-first success means the same fields, and a whole-frame failure only where
// the body range decides); the header alone, in a buffer of exactly its length, reads the
// same, and cut by one byte is incomplete; a header-first parse is incomplete only while
// the header is. A parsed request is written again and reads back
// with the same names (the method lower-cased), cookies and body.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qzfastobjects/frame/request_header.hpp"
#include "tests/qzfastobjects/message/header_first_oracle.hpp"

using namespace qzfastobjects;
using namespace qzfastobjects::message;
using namespace qzfastobjects::message::testing;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void written_again(const RsQzRequest& parsed) {
    const auto frame = parsed.serialize_to_vec();
    check(frame.has_value());
    const auto back = RsQzRequest::deserialize(*frame);
    check(back.has_value());
    check(back->transport.view() == parsed.transport.view() && back->route.view() == parsed.route.view());
    check(back->method.view() == lowered(parsed.method.view()));
    check(to_hex(back->cookies.bytes()) == to_hex(parsed.cookies.bytes()));
    const bool trivial = parsed.body.eager()->is_trivial();
    check(describe_body(back->body) == (trivial ? "empty" : describe_body(parsed.body)));
    const auto header = parsed.serialize_header();
    check(header.has_value() && header->size() <= frame->size() &&
          std::equal(header->begin(), header->end(), frame->begin()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const common::ByteSpan input(data, size);
    const auto whole = RsQzRequest::deserialize(input);
    const auto head = RsQzRequest::deserialize_header(input);
    const std::string fault = header_first_disagreement(
        whole, head, size, [](const ParsedRequestHeader& h) { return h.message; },
        without_body<RsQzRequest>);
    check(fault.empty());
    if (head) check(header_alone_agrees<RsQzRequest>(input, *head));
    check(incomplete_only_in_header(input, head, frame::decode_request_header));
    if (whole) written_again(*whole);
    return 0;
}
