#pragma once
// The compression an ITP body gets when it names none: zstd at level code 2 for the
// standard inTypes whose bytes still shrink, stored as is for formats that are compressed
// already, and stored as is for any other code or a custom name.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "qzfastobjects/compress/compression_info.hpp"
#include "qzfastobjects/intype/interpretator.hpp"
#include "qzfastobjects/intype/intype_names.hpp"

namespace qzfastobjects::intype {

using compress::CompressionInfo;

inline constexpr CompressionInfo kStoredAsIs{0, 0, 0, 0};
inline constexpr CompressionInfo kZstdDefault{1, 0, 0, 2};

namespace detail {

// pdf, jar to tif, ico, flac to pptx, woff, woff2, parquet, npz.
inline constexpr std::array<std::uint16_t, 25> kCompressedFormats = {
    12, 42, 43, 44, 45, 46, 47, 48, 49, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 65, 66, 68, 70,
};

consteval std::array<CompressionInfo, kStandardCount> build_default_compressions() {
    std::array<CompressionInfo, kStandardCount> table{};
    for (std::size_t code = kFirstStandardCode; code < kStandardCount; ++code) table[code] = kZstdDefault;
    for (const std::uint16_t code : kCompressedFormats) table[code] = kStoredAsIs;
    return table;
}

}  // namespace detail

// Indexed by standard code 0 to 71; codes 0 and 1 (never an ITP code) hold "stored as is".
inline constexpr std::array<CompressionInfo, kStandardCount> kDefaultCompressions =
    detail::build_default_compressions();

constexpr std::span<const CompressionInfo> default_compressions() { return kDefaultCompressions; }

inline CompressionInfo default_compression(const Interpretator& interpretator) {
    if (interpretator.is_custom() || interpretator.code() >= kStandardCount) return kStoredAsIs;
    return kDefaultCompressions[interpretator.code()];
}

}  // namespace qzfastobjects::intype
