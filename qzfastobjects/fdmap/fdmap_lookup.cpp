/*
 * Finds one key's value in an fdmap by reading the directory with FdmapDirectoryReader. Only for
 * the first match does it step over the value that starts at the value region's first byte plus
 * the stored offset.
 */
#include "qzfastobjects/fdmap/fdmap_lookup.hpp"

#include <cstdint>
#include <limits>

#include "qzfastobjects/serialization/decoder.hpp"

namespace qzfastobjects::fdmap {

Result<std::optional<ByteSpan>, WireError> lookup_fdmap_value(ByteSpan payload, std::string_view key,
                                                              const DirectoryReasons& reasons) {
    FdmapDirectoryReader directory = QZ_TRY(FdmapDirectoryReader::open(payload, reasons));
    std::optional<std::uint64_t> match;
    FdmapDirEntry entry;
    while (!directory.done()) {
        QZ_TRY(directory.next(entry));
        // Only the first match is kept, but the loop goes on, so every entry is still read and
        // checked.
        if (!match && entry.key_text && *entry.key_text == key) match = entry.offset;
    }
    if (!match) return std::optional<ByteSpan>();
    const std::size_t region = directory.position();
    // Offsets count from the value region's first byte, and this guard refuses a sum that would
    // wrap size_t.
    if (*match > std::numeric_limits<std::size_t>::max() - region) return Unexpected(WireError::too_large());
    const std::size_t start = region + static_cast<std::size_t>(*match);
    std::size_t end = start;
    auto skipped = serialization::skip_value(payload.data(), payload.size(), end);
    if (!skipped) return Unexpected(serialization::to_wire_error(skipped.error(), reasons.value));
    return std::optional(payload.subspan(start, end - start));
}

}  // namespace qzfastobjects::fdmap
