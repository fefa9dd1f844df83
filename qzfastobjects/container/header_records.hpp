#pragma once
// The five container header layouts as records, and ContainerHeader, what reading any of
// them gives. Text and checksum are views: a reader points them into its input and a writer
// reads them from the caller's storage, so neither direction copies.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/compress/compression_info.hpp"

namespace qzfastobjects::container {

using common::ByteSpan;
using common::Bytes;
using compress::CompressionInfo;

// The big-endian type code in bytes 0 and 1 of every container.
enum class ContainerKind : std::uint16_t { Itp = 1, Stp = 2, Vfsd = 3, Fat = 4, Dmp = 5 };

// "itp", "stp", "vfsd", "fat", "dmp".
std::string_view kind_name(ContainerKind kind);

// The ITP interpretator at the level of the wire: a custom inType name (written as code 1
// and the name) or a standard code (2 and above; 0 and 1 are not standard codes). Which
// standard codes name a known inType is for the vocabulary to say, not the header.
struct ItpInterpretator {
    std::optional<std::string_view> custom_name;  // set: a custom name, standard_code unused
    std::uint16_t standard_code = 0;

    static ItpInterpretator standard(std::uint16_t code) { return {std::nullopt, code}; }
    static ItpInterpretator custom(std::string_view name) { return {name, 0}; }
    bool is_custom() const { return custom_name.has_value(); }
    friend bool operator==(const ItpInterpretator&, const ItpInterpretator&) = default;
};

// Wire code that announces a custom name; 0 is no interpretator at all.
inline constexpr std::uint16_t kCustomInterpretatorCode = 1;

// Fields in wire order; `compression` is the flag byte.
struct ItpHeader {
    ItpInterpretator interpretator;
    std::uint64_t interpretator_version = 0;
    CompressionInfo compression;
};

struct StpHeader {
    std::uint64_t version = 0;
    CompressionInfo compression;
};

struct VfsdHeader {
    std::uint64_t version = 0;
    CompressionInfo compression;
    std::string_view path;
    std::uint64_t count = 0;  // frames in the payload
    std::uint64_t created_ns = 0;
    std::uint64_t updated_ns = 0;
    std::uint64_t epoch = 0;
};

// The smallest part size a FAT manifest may declare.
inline constexpr std::uint64_t kMinFatPartSize = 1024;

struct FatHeader {
    std::uint64_t version = 0;
    CompressionInfo compression;
    std::uint64_t size = 0;
    std::uint64_t part_size = kMinFatPartSize;
    std::uint64_t parts_count = 0;
    ByteSpan checksum;  // read: any length; written: empty for none, else 16 bytes
    std::uint64_t created_ns = 0;
};

struct DmpHeader {
    std::uint8_t schema_kind = 0;
    std::string_view schema_name;
    std::uint64_t version = 0;
    CompressionInfo compression;
};

// What a per-type reader gives: the record and the offset of the first payload byte.
template <class Record>
struct ParsedHeader {
    Record header;
    std::size_t header_len = 0;
};

// What parse_header gives: any one of the five, alternatives in type-code order.
struct ContainerHeader {
    std::variant<ItpHeader, StpHeader, VfsdHeader, FatHeader, DmpHeader> record;
    std::size_t header_len = 0;

    ContainerKind kind() const { return static_cast<ContainerKind>(record.index() + 1); }
    const CompressionInfo& compression() const;
    // The one version number of the header: interpretatorVersion for ITP.
    std::uint64_t version() const;
};

}  // namespace qzfastobjects::container
