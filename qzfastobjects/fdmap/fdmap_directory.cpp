#include "qzfastobjects/fdmap/fdmap_directory.hpp"

#include <algorithm>

#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/common/quic_varint.hpp"

namespace qzfastobjects::fdmap {

Result<FdmapCount, WireError> read_fdmap_count(ByteSpan payload, std::string_view exceeds_reason) {
    const auto count = common::read_quic_varint(payload);
    if (!count) return Unexpected(WireError::truncated());
    if (count->value > payload.size()) return Unexpected(WireError::invalid(exceeds_reason));
    return FdmapCount{count->value, count->length};
}

Result<FdmapDirectory, WireError> read_fdmap_directory(ByteSpan payload, std::string_view exceeds_reason) {
    FdmapDirectory directory{QZ_TRY(read_fdmap_count(payload, exceeds_reason)), {}, 0};
    const std::uint64_t n = directory.count.count;
    directory.entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(n, kMaxReservedEntries)));
    std::size_t pos = directory.count.length;
    for (std::uint64_t i = 0; i < n; ++i) {
        FdmapDirEntry entry{pos, pos, std::nullopt, 0};
        auto key = serialization::decode_value_view(payload.data(), payload.size(), pos);
        if (!key) return Unexpected(fdmap_value_error(key.error()));
        entry.key_end = pos;
        if (const auto* text = key->get_if<serialization::view::Str>()) entry.key_text = text->text;
        const auto offset = common::read_quic_varint(payload.subspan(pos));
        if (!offset) return Unexpected(WireError::truncated());
        entry.offset = offset->value;
        pos += offset->length;
        directory.entries.push_back(entry);
    }
    directory.end = pos;
    return directory;
}

std::optional<std::size_t> find_fdmap_key(std::span<const FdmapDirEntry> entries, std::string_view text) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].key_text && *entries[i].key_text == text) return i;
    }
    return std::nullopt;
}

Result<FdmapLevel, WireError> read_fdmap_level(ByteSpan payload, std::string_view exceeds_reason) {
    FdmapLevel level{QZ_TRY(read_fdmap_directory(payload, exceeds_reason)), {}};
    level.values.reserve(level.directory.entries.size());
    std::size_t pos = level.directory.end;
    for (std::size_t i = 0; i < level.directory.entries.size(); ++i) {
        const std::size_t start = pos;
        auto skipped = serialization::skip_value(payload.data(), payload.size(), pos);
        if (!skipped) return Unexpected(fdmap_value_error(skipped.error()));
        level.values.push_back(payload.subspan(start, pos - start));
    }
    return level;
}

}  // namespace qzfastobjects::fdmap
