#pragma once
// The one reader of an fdmap directory: the entry count, then for each entry its key (read
// as a borrowed view) and its stored offset. Every routine that walks a directory (the
// check, the decoder, the verifier behind the editors, and the lazy map view) walks it
// here; they differ only in the reasons their errors give.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/quic_varint.hpp"
#include "qzfastobjects/fdmap/entry_key.hpp"
#include "qzfastobjects/fdmap/fdmap_error.hpp"

namespace qzfastobjects::fdmap {

using common::ByteSpan;

// Lists sized from a count read off the wire start no larger than this.
inline constexpr std::size_t kMaxReservedEntries = 4096;

// What a directory fault is called; both must be string literals.
struct DirectoryReasons {
    std::string_view count_exceeds;  // a count above the payload length
    std::string_view value;          // a key that is no well-formed MessagePack value
};

inline constexpr DirectoryReasons kFdmapReasons{kCountExceedsReason, kFdmapValueReason};

struct FdmapCount {
    std::uint64_t count;
    std::size_t length;  // bytes of the count itself
};

// Empty payload or a cut count: Truncated. A count above the payload length:
// Invalid(exceeds_reason), which must be a string literal.
inline Result<FdmapCount, WireError> read_fdmap_count(ByteSpan payload, std::string_view exceeds_reason) {
    const auto count = common::read_quic_varint(payload);
    if (!count) return Unexpected(WireError::truncated());
    if (count->value > payload.size()) return Unexpected(WireError::invalid(exceeds_reason));
    return FdmapCount{count->value, count->length};
}

struct FdmapDirEntry {
    std::uint64_t key_start = 0;  // positions in the payload
    std::uint64_t key_end = 0;
    std::optional<std::string_view> key_text;  // only for a string key; borrows the payload
    std::uint64_t offset = 0;                  // as stored
};

// Reads the directory entry at `pos` into `entry` and moves past it. A malformed key:
// Invalid(`reason`) (Truncated when cut short); a directory that ends before the offset
// does: Truncated.
inline Result<void, WireError> read_fdmap_dir_entry(ByteSpan payload, std::size_t& pos, std::string_view reason,
                                                    FdmapDirEntry& entry) {
    entry.key_start = pos;
    entry.key_text = QZ_TRY(read_entry_key(payload, pos, reason));
    entry.key_end = pos;
    const auto offset = common::read_quic_varint(payload.subspan(pos));
    if (!offset) return Unexpected(WireError::truncated());
    entry.offset = offset->value;
    pos += offset->length;
    return {};
}

// A pass over a directory from its count to its last entry. Once done, position() is the
// first byte of the value region.
class FdmapDirectoryReader {
public:
    // Reads the count, with the errors of read_fdmap_count.
    static Result<FdmapDirectoryReader, WireError> open(ByteSpan payload,
                                                       const DirectoryReasons& reasons = kFdmapReasons) {
        return FdmapDirectoryReader(payload, reasons.value, QZ_TRY(read_fdmap_count(payload, reasons.count_exceeds)));
    }

    FdmapCount count() const { return count_; }
    bool done() const { return remaining_ == 0; }
    std::size_t position() const { return pos_; }

    // Reads the next entry into `entry`, with the errors of read_fdmap_dir_entry; only
    // while not done.
    Result<void, WireError> next(FdmapDirEntry& entry) {
        QZ_TRY(read_fdmap_dir_entry(payload_, pos_, reason_, entry));
        --remaining_;
        return {};
    }

private:
    FdmapDirectoryReader(ByteSpan payload, std::string_view reason, FdmapCount count)
        : payload_(payload), reason_(reason), count_(count), pos_(count.length), remaining_(count.count) {}

    ByteSpan payload_;
    std::string_view reason_;
    FdmapCount count_;
    std::size_t pos_;
    std::uint64_t remaining_;
};

struct FdmapDirectory {
    FdmapCount count;
    std::vector<FdmapDirEntry> entries;
    std::size_t end;  // first byte of the value region
};

// The count and every entry, with the errors of FdmapDirectoryReader.
Result<FdmapDirectory, WireError> read_fdmap_directory(ByteSpan payload, const DirectoryReasons& reasons = kFdmapReasons);

// Index of the first entry whose key is a string with exactly these bytes.
std::optional<std::size_t> find_fdmap_key(std::span<const FdmapDirEntry> entries, std::string_view text);

// The stored bytes of one entry's key.
inline ByteSpan key_bytes(ByteSpan payload, const FdmapDirEntry& entry) {
    return payload.subspan(static_cast<std::size_t>(entry.key_start),
                           static_cast<std::size_t>(entry.key_end - entry.key_start));
}

}  // namespace qzfastobjects::fdmap
