#pragma once
// The FAT manifest container: the parts of a larger object, listed as their 32-byte ids in
// part order, with the object's size, its part size, the number of parts and an optional
// 16-byte checksum. A FatManifest always holds a part_size of at least 1024 and a payload
// whose length is a multiple of 32; its fields are read-only so that stays true.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/shared_bytes.hpp"
#include "qzfastobjects/common/wire_error.hpp"
#include "qzfastobjects/compress/compression_info.hpp"
#include "qzfastobjects/container/header_records.hpp"

namespace qzfastobjects::container {

using common::Result;
using common::WireError;

inline constexpr std::size_t kFatPartIdSize = 32;
using FatChecksum = std::array<std::uint8_t, 16>;
using FatPartId = std::span<const std::uint8_t, kFatPartIdSize>;

// What a manifest is made from. parts_count need not match the payload until it is encoded.
struct FatManifestFields {
    std::uint64_t size = 0;
    std::uint64_t part_size = kMinFatPartSize;
    std::uint64_t parts_count = 0;
    common::SharedBytes payload{};  // the part ids, concatenated (shared: copies of a manifest cost no copy of them)
    std::optional<FatChecksum> checksum{};
    std::uint64_t created_ns = 0;
    std::uint64_t version = 0;
    std::optional<compress::CompressionInfo> compression{};  // absent: written as all zero

    friend bool operator==(const FatManifestFields&, const FatManifestFields&) = default;
};

class FatManifest {
public:
    // part_size below 1024: "part_size must be >= 1024 bytes"; a payload whose length is not
    // a multiple of 32: "FAT manifest payload length must be divisible by 32". On failure
    // `fields` is left as it was, payload included.
    static Result<FatManifest, WireError> make(FatManifestFields&& fields);
    static Result<FatManifest, WireError> make(const FatManifestFields& fields);

    // "FAT manifest part count mismatch" unless parts_count * 32 is the payload length,
    // then "parts_count must be > 0"; then the header and compression errors.
    Result<Bytes, WireError> encode() const;
    // Header errors, "checksum must be bytes(16)" for a checksum of another length than 0
    // or 16, compression errors, then the payload length checks. parts_count 0 with an
    // empty payload decodes (though it does not encode).
    static Result<FatManifest, WireError> decode(ByteSpan bytes);

    // The part ids in order, as views into the payload.
    std::vector<FatPartId> parts() const;

    const FatManifestFields& fields() const { return fields_; }
    std::uint64_t size() const { return fields_.size; }
    std::uint64_t part_size() const { return fields_.part_size; }
    std::uint64_t parts_count() const { return fields_.parts_count; }
    const common::SharedBytes& payload() const { return fields_.payload; }
    const std::optional<FatChecksum>& checksum() const { return fields_.checksum; }
    std::uint64_t created_ns() const { return fields_.created_ns; }
    std::uint64_t version() const { return fields_.version; }
    const std::optional<compress::CompressionInfo>& compression() const { return fields_.compression; }

    friend bool operator==(const FatManifest&, const FatManifest&) = default;

private:
    explicit FatManifest(FatManifestFields fields) : fields_(std::move(fields)) {}

    FatManifestFields fields_;
};

}  // namespace qzfastobjects::container
