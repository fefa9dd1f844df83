#include "qzfastobjects/body/itp.hpp"

#include "qzfastobjects/body/value_payload.hpp"
#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/container/parse_header.hpp"
#include "qzfastobjects/container/stored_payload.hpp"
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
    if (interpretator.is_custom()) return Interpretator::custom(std::string(*interpretator.custom_name));
    return Interpretator::standard(interpretator.standard_code);
}

}  // namespace

Itp Itp::make(Interpretator interpretator, Bytes data) {
    return Itp{std::move(data), std::move(interpretator), 0, std::nullopt};
}

CompressionInfo Itp::effective_compression() const {
    return compression.value_or(intype::default_compression(interpretator));
}

Result<Bytes, WireError> Itp::encode() const {
    const CompressionInfo flags = effective_compression();
    Bytes out;
    out.reserve(payload.size() + 8);
    QZ_TRY(container::write_itp_header({on_wire(interpretator), interpretator_version, flags}, out));
    QZ_TRY(compress::compress_body(flags, payload, out));
    return out;
}

Result<Itp, WireError> Itp::decode(ByteSpan bytes) {
    const auto [header, header_len] = QZ_TRY(container::parse_itp_header(bytes));
    // Known standard codes only, although any code from 2 up is written.
    if (!header.interpretator.is_custom() && header.interpretator.standard_code >= intype::kStandardCount)
        return Unexpected(WireError::invalid("Unknown standard interpretator code"));
    auto stored = QZ_TRY(container::read_stored_payload(bytes.subspan(header_len), header.compression));
    return Itp{std::move(stored).take(), held(header.interpretator), header.interpretator_version,
               header.compression};
}

}  // namespace qzfastobjects::body
