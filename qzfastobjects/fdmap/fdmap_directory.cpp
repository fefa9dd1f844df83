/*
 * Reads every directory entry into a list, and searches such a list one entry at a time for a
 * string key, returning the first match so that duplicate keys resolve to the earliest entry.
 */
#include "qzfastobjects/fdmap/fdmap_directory.hpp"

#include <algorithm>

namespace qzfastobjects::fdmap {

Result<FdmapDirectory, WireError> read_fdmap_directory(ByteSpan payload, const DirectoryReasons& reasons) {
    FdmapDirectoryReader reader = QZ_TRY(FdmapDirectoryReader::open(payload, reasons));
    FdmapDirectory directory{reader.count(), {}, 0};
    // The count is bounded only by the payload length, so the reservation is capped at
    // kMaxReservedEntries and a larger map grows the list as entries are read.
    directory.entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(reader.count().count, kMaxReservedEntries)));
    while (!reader.done()) QZ_TRY(reader.next(directory.entries.emplace_back()));
    directory.end = reader.position();
    return directory;
}

std::optional<std::size_t> find_fdmap_key(std::span<const FdmapDirEntry> entries, std::string_view text) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].key_text && *entries[i].key_text == text) return i;
    }
    return std::nullopt;
}

}  // namespace qzfastobjects::fdmap
