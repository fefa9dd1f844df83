#include "qzfastobjects/fdmap/fdmap_writer.hpp"

#include <cstdint>
#include <limits>

#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/ext_code.hpp"
#include "qzfastobjects/common/quic_varint.hpp"

namespace qzfastobjects::fdmap {
namespace {

inline constexpr std::uint64_t kMaxPayload = std::numeric_limits<std::uint32_t>::max();

Result<void, WireError> append_ext(ByteSpan payload, Bytes& out) {
    if (payload.size() > kMaxPayload) return Unexpected(WireError::too_large());
    serialization::write_ext_header(out, serialization::ext_code::kFdmap, payload.size());
    common::append(out, payload);
    return {};
}

// Adds `more` to `total`, refusing sums past what a QuicVarint can carry.
bool grow(std::uint64_t& total, std::uint64_t more) {
    if (more >= common::kQuicVarintLimit - total) return false;
    total += more;
    return true;
}

}  // namespace

Result<Bytes, WireError> encode_fdmap_payload(const Map& entries) {
    Bytes values;
    Bytes payload;
    std::vector<std::uint64_t> offsets;
    offsets.reserve(entries.size());
    for (const auto& [key, value] : entries) {
        offsets.push_back(values.size());
        auto encoded = serialization::encode_value(value, values, 0);
        if (!encoded) return Unexpected(fdmap_value_error(encoded.error()));
    }
    QZ_TRY(common::write_quic_varint(payload, entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto encoded = serialization::encode_value(entries[i].first, payload, 0);
        if (!encoded) return Unexpected(fdmap_value_error(encoded.error()));
        QZ_TRY(common::write_quic_varint(payload, offsets[i]));
    }
    common::append(payload, values);
    return payload;
}

Result<void, WireError> encode_fdmap_ext(const Map& entries, Bytes& out) {
    const Bytes payload = QZ_TRY(encode_fdmap_payload(entries));
    return append_ext(payload, out);
}

Result<void, WireError> write_fdmap_ext_from_slices(std::span<const FdmapSlices> entries, Bytes& out) {
    // Sizes first, so the caller's buffer grows once and only for a result that will fit.
    std::uint64_t offset = 0;
    std::uint64_t length = common::quic_varint_size(entries.size());
    if (length == 0) return Unexpected(WireError::too_large());
    for (const FdmapSlices& entry : entries) {
        const std::size_t offset_size = common::quic_varint_size(offset);
        if (!grow(length, entry.key.size() + offset_size) || !grow(offset, entry.value.size()))
            return Unexpected(WireError::too_large());
    }
    if (!grow(length, offset) || length > kMaxPayload) return Unexpected(WireError::too_large());

    out.reserve(out.size() + 6 + length);
    serialization::write_ext_header(out, serialization::ext_code::kFdmap, static_cast<std::size_t>(length));
    (void)common::write_quic_varint(out, entries.size());
    offset = 0;
    for (const FdmapSlices& entry : entries) {
        common::append(out, entry.key);
        (void)common::write_quic_varint(out, offset);
        offset += entry.value.size();
    }
    for (const FdmapSlices& entry : entries) common::append(out, entry.value);
    return {};
}

}  // namespace qzfastobjects::fdmap
