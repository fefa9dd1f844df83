#pragma once
// Walking an fdmap payload: the entry count, the directory of keys and offsets, and the
// values found by stepping through the value region in order. Keys are read as borrowed
// views and values are only stepped over, so nothing here builds a Value.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/fdmap/fdmap_error.hpp"

namespace qzfastobjects::fdmap {

using common::ByteSpan;

// Lists sized from a count read off the wire start no larger than this.
inline constexpr std::size_t kMaxReservedEntries = 4096;

struct FdmapCount {
    std::uint64_t count;
    std::size_t length;  // bytes of the count itself
};

// Empty payload or a cut count: Truncated. A count above the payload length:
// Invalid(exceeds_reason), which must be a string literal.
Result<FdmapCount, WireError> read_fdmap_count(ByteSpan payload, std::string_view exceeds_reason);

struct FdmapDirEntry {
    std::uint64_t key_start;  // positions in the payload
    std::uint64_t key_end;
    std::optional<std::string_view> key_text;  // only for a string key; borrows the payload
    std::uint64_t offset;                      // as stored
};

struct FdmapDirectory {
    FdmapCount count;
    std::vector<FdmapDirEntry> entries;
    std::size_t end;  // first byte of the value region
};

// Count and directory. A directory that runs out before its last offset: Truncated; a key
// that is no well-formed MessagePack value: "fdmap msgpack value".
Result<FdmapDirectory, WireError> read_fdmap_directory(ByteSpan payload, std::string_view exceeds_reason);

// Index of the first entry whose key is a string with exactly these bytes.
std::optional<std::size_t> find_fdmap_key(std::span<const FdmapDirEntry> entries, std::string_view text);

// A directory with the byte slices of its values, found by stepping over the n values from
// the directory end (stored offsets are not consulted). Bytes after the n-th value are
// not looked at.
struct FdmapLevel {
    FdmapDirectory directory;
    std::vector<ByteSpan> values;
};

Result<FdmapLevel, WireError> read_fdmap_level(ByteSpan payload, std::string_view exceeds_reason);

// The stored bytes of one entry's key.
inline ByteSpan key_bytes(ByteSpan payload, const FdmapDirEntry& entry) {
    return payload.subspan(static_cast<std::size_t>(entry.key_start),
                           static_cast<std::size_t>(entry.key_end - entry.key_start));
}

}  // namespace qzfastobjects::fdmap
