/*
 * Turns a message body into the parts a frame writer sends and writes a planned frame, header then
 * body, into a buffer sized beforehand. A missing eager body is refused with the stream error.
 */
#include "qzfastobjects/message/body_wire.hpp"

#include <cstring>

namespace qzfastobjects::message {

Result<std::optional<body::WireParts>, WireError> frame_body_parts(const payload::Payload& body) {
    using Parts = std::optional<body::WireParts>;
    const body::TempDataObject* held = body.eager();
    if (held == nullptr) return Unexpected(WireError::invalid(kStreamBody));
    // A trivial or empty body goes as no body at all.
    if (held->is_trivial() || held->is_empty()) return Parts();
    return Parts(QZ_TRY(held->wire_parts()));
}

void FramePlan::write_to(std::uint8_t* out) const {
    if (!header.empty()) std::memcpy(out, header.data(), header.size());
    if (body) body->write_to(out + header.size());
}

void FramePlan::append_to(Bytes& out) const {
    const std::size_t start = out.size();
    // Grows the buffer once to the full frame size, so write_to fills the new tail in place
    // without reallocating.
    out.resize(start + size());
    write_to(out.data() + start);
}

}  // namespace qzfastobjects::message
