/*
 * Converts between the held Interpretator and the header's form, and reads and writes ITP
 * containers. decode parses the header, refuses unknown standard codes, and keeps the payload
 * decompressed or as stored, with no deferred reading. Writing uses the given compression, or else
 * the inType's default, both for the header and for the payload.
 */
#include "qzfastobjects/body/itp.hpp"

#include "qzfastobjects/body/stored_body.hpp"
#include "qzfastobjects/container/parse_header.hpp"
#include "qzfastobjects/container/write_header.hpp"
#include "qzfastobjects/intype/default_compression.hpp"
#include "qzfastobjects/intype/intype_names.hpp"

namespace qzfastobjects::body {

using common::Unexpected;

namespace {

// The header lends the name; the container keeps it.
container::ItpInterpretator on_wire(const Interpretator& interpretator) {
    if (interpretator.is_custom()) return container::ItpInterpretator::custom(interpretator.custom_name());
    return container::ItpInterpretator::standard(interpretator.code());
}

Interpretator held(const container::ItpInterpretator& interpretator) {
    // The custom name is copied because the parsed header's name points into the input bytes.
    if (interpretator.is_custom()) return Interpretator::custom(std::string(*interpretator.custom_name));
    return Interpretator::standard(interpretator.standard_code);
}

Result<Itp, WireError> decode_itp(ByteSpan bytes, const SharedBytes* source) {
    const auto [header, header_len] = QZ_TRY(container::parse_itp_header(bytes));
    // Known standard codes only, although any code from 2 up is written.
    if (!header.interpretator.is_custom() && header.interpretator.standard_code >= intype::kStandardCount)
        return Unexpected(WireError::invalid("Unknown standard interpretator code"));
    // The payload is an opaque byte string rather than a value to check, so it is kept at once.
    SharedBytes stored = QZ_TRY(stored_body(bytes.subspan(header_len), header.compression, source));
    // The compression read from the header is stored as set, so re-encoding uses the flags that
    // were read rather than the inType's default.
    return Itp{std::move(stored), held(header.interpretator), header.interpretator_version, header.compression};
}

}  // namespace

Itp Itp::make(Interpretator interpretator, SharedBytes data) {
    // Compression left absent means the inType's default is chosen each time the body is written.
    return Itp{std::move(data), std::move(interpretator), 0, std::nullopt};
}

CompressionInfo Itp::effective_compression() const {
    // A given compression wins even when it turns compression off.
    return compression.value_or(intype::default_compression(interpretator));
}

Result<WireParts, WireError> Itp::wire_parts() const {
    const container::ItpHeader header{on_wire(interpretator), interpretator_version, effective_compression()};
    return body_container_parts(payload, header.compression, 16 + header.interpretator.custom_name.value_or(std::string_view()).size(),
                                [&](Bytes& out) { return container::write_itp_header(header, out); });
}

Result<Bytes, WireError> Itp::encode() const { return QZ_TRY(wire_parts()).joined(); }

Result<Itp, WireError> Itp::decode(ByteSpan bytes) { return decode_itp(bytes, nullptr); }
// The bytes serve as their own source, so an uncompressed payload is sliced rather than copied.
Result<Itp, WireError> Itp::decode_shared(const SharedBytes& bytes) { return decode_itp(bytes, &bytes); }

}  // namespace qzfastobjects::body
