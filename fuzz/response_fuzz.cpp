// Response frames over arbitrary bytes. Unless the buffer holds a short form (which only
// the whole-frame parse recognises by its length), the whole-frame and the header-first
// parse must agree (header-first success means the same fields, and a
// whole-frame failure only where the body range decides); the header alone, in a buffer of
// exactly its length, reads the same, and cut by one byte is incomplete; a header-first
// parse is incomplete only while the header, or the short form it is taken for, is. A
// parsed response is written again and reads back with the same command (a text "ok" as
// boolean true), cookies and body.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "qzfastobjects/frame/response_header.hpp"
#include "tests/qzfastobjects/message/header_first_oracle.hpp"

using namespace qzfastobjects;
using namespace qzfastobjects::message;
using namespace qzfastobjects::message::testing;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Whether the whole-frame parse reads `input` as a short form.
bool is_short_form(common::ByteSpan input) {
    if (input.empty() || input[0] > 0x3F) return false;
    const unsigned kind = input[0] >> 4, nibble = input[0] & 0x0F;
    if (kind == 0 || nibble == 15) return false;
    return input.size() == (kind == 1 ? 1u : nibble + 1u);
}

// Whether the header-first parse takes `input` for a short form: a header that ends its frame
// (no body, or a declared one) where the short form of its first byte would end.
bool taken_for_short_form(common::ByteSpan input) {
    const auto header = frame::decode_response_header(input);
    return header && header->payload_mode != frame::PayloadMode::ToEnd &&
           frame::flag_form_may_be_short(input[0], *header);
}

void written_again(const RsQzResponse& parsed) {
    const auto frame = parsed.serialize_to_vec();
    check(frame.has_value());
    const auto back = RsQzResponse::deserialize(*frame);
    const body::TempDataObject& body = *parsed.body.eager();
    check(back.has_value());
    const tools::CommandValue sent = parsed.command.serializable();
    check(describe(back->command) == describe(sent));
    check(to_hex(back->cookies.bytes()) == to_hex(parsed.cookies.bytes()));
    check(describe_body(back->body) == (body.is_trivial() ? "empty" : describe_body(parsed.body)));
    const auto header = parsed.serialize_payload_frame();
    check(header.has_value() && header->size() <= frame->size() &&
          std::equal(header->begin(), header->end(), frame->begin()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const common::ByteSpan input(data, size);
    const auto whole = RsQzResponse::deserialize(input);
    const auto head = RsQzResponse::deserialize_header(input);
    if (!is_short_form(input)) {
        const std::string fault = header_first_disagreement(
            whole, head, size, [](const ParsedResponseHeader& h) { return h.message; },
            without_body<RsQzResponse>);
        check(fault.empty());
    }
    if (head) check(header_alone_agrees<RsQzResponse>(input, *head));
    check(incomplete_only_in_header(input, head, frame::decode_response_header) ||
          (taken_for_short_form(input) && input.size() < *frame::short_form_length(input[0])));
    if (whole) written_again(*whole);
    return 0;
}
