/*
 * Builds, encodes and decodes FAT manifests. make validates part size and payload length before
 * wrapping the fields. encode checks parts_count against the payload, writes the FAT header and
 * appends the payload compressed per its compression info. decode parses the header, reads the
 * stored payload after it and checks that payload's length against parts_count. parts cuts the
 * payload into 32-byte id views.
 */
#include "qzfastobjects/container/fat_manifest.hpp"

#include <algorithm>
#include <limits>

#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/container/parse_header.hpp"
#include "qzfastobjects/container/stored_payload.hpp"
#include "qzfastobjects/container/write_header.hpp"

namespace qzfastobjects::container {

using common::Unexpected;

namespace {

// The widest FAT header besides the payload: type code, flag byte, a 16-byte checksum with
// its length, and five QuicVarints of 8 bytes.
constexpr std::size_t kMaxFatHeader = 2 + 1 + 1 + 16 + 8 * 5;

Result<void, WireError> check_fields(const FatManifestFields& fields) {
    if (fields.part_size < kMinFatPartSize) return Unexpected(WireError::invalid("part_size must be >= 1024 bytes"));
    if (fields.payload.size() % kFatPartIdSize != 0)
        return Unexpected(WireError::invalid("FAT manifest payload length must be divisible by 32"));
    return {};
}

// Compared by division, so a parts_count of 2^59 or more cannot wrap into a match.
bool count_matches(std::uint64_t parts_count, std::size_t payload_size) {
    // A 96-byte payload matches only parts_count 3; a 100-byte payload matches no count at all.
    return payload_size % kFatPartIdSize == 0 && parts_count == payload_size / kFatPartIdSize;
}

Result<std::optional<FatChecksum>, WireError> checksum_of(ByteSpan field) {
    // An empty field means no checksum; any length other than 16 is refused.
    if (field.empty()) return std::optional<FatChecksum>();
    FatChecksum checksum;
    if (field.size() != checksum.size()) return Unexpected(WireError::invalid("checksum must be bytes(16)"));
    std::copy(field.begin(), field.end(), checksum.begin());
    return std::optional<FatChecksum>(checksum);
}

}  // namespace

Result<FatManifest, WireError> FatManifest::make(FatManifestFields&& fields) {
    QZ_TRY(check_fields(fields));
    return FatManifest(std::move(fields));
}

Result<FatManifest, WireError> FatManifest::make(const FatManifestFields& fields) {
    QZ_TRY(check_fields(fields));
    return FatManifest(fields);
}

Result<Bytes, WireError> FatManifest::encode() const {
    const FatManifestFields& f = fields_;
    // The count is checked first, so an empty payload with parts_count 0 passes here and fails on
    // the next check instead.
    if (!count_matches(f.parts_count, f.payload.size()))
        return Unexpected(WireError::invalid("FAT manifest part count mismatch"));
    if (f.parts_count == 0) return Unexpected(WireError::invalid("parts_count must be > 0"));
    const compress::CompressionInfo info = f.compression.value_or(compress::CompressionInfo{});
    const ByteSpan checksum = f.checksum ? ByteSpan(*f.checksum) : ByteSpan();
    Bytes out;
    // The reservation is a size hint only: the payload's length plus the widest header.
    out.reserve(f.payload.size() + kMaxFatHeader);
    // The header is written into out first, and compress_body appends the payload after it.
    QZ_TRY(write_fat_header({f.version, info, f.size, f.part_size, f.parts_count, checksum, f.created_ns}, out));
    QZ_TRY(compress::compress_body(info, f.payload, out));
    return out;
}

Result<FatManifest, WireError> FatManifest::decode(ByteSpan bytes) {
    const auto [header, header_len] = QZ_TRY(parse_fat_header(bytes));
    std::optional<FatChecksum> checksum = QZ_TRY(checksum_of(header.checksum));
    // The payload starts right after the parsed header and is read according to the header's
    // compression info.
    PayloadBytes payload = QZ_TRY(read_stored_payload(bytes.subspan(header_len), header.compression));
    const std::size_t length = payload.bytes().size();
    // This check is kept apart from count_matches, so a length off the 32-byte grid reports its
    // own error before any count mismatch.
    if (length % kFatPartIdSize != 0)
        return Unexpected(WireError::invalid("FAT manifest payload length must be divisible by 32"));
    if (!count_matches(header.parts_count, length))
        return Unexpected(WireError::invalid("FAT manifest part count mismatch"));
    return FatManifest(FatManifestFields{
        .size = header.size,
        .part_size = header.part_size,
        .parts_count = header.parts_count,
        .payload = std::move(payload).shared(),
        .checksum = checksum,
        .created_ns = header.created_ns,
        .version = header.version,
        .compression = header.compression,
    });
}

std::vector<FatPartId> FatManifest::parts() const {
    std::vector<FatPartId> ids;
    // A 96-byte payload yields three views, at offsets 0, 32 and 64, each pointing into this
    // manifest's payload buffer.
    ids.reserve(fields_.payload.size() / kFatPartIdSize);
    for (std::size_t at = 0; at < fields_.payload.size(); at += kFatPartIdSize)
        ids.emplace_back(fields_.payload.data() + at, kFatPartIdSize);
    return ids;
}

}  // namespace qzfastobjects::container
