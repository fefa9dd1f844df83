#pragma once
// Compression by name, as the framework's Python layer counts it: 0 for a body stored as
// is, 1 for zstd (which the flag byte itself calls algorithm 0 with compression on).

#include <array>
#include <cstdint>
#include <string_view>

namespace qzfastobjects::compress {

struct CompressTypeCode {
    std::string_view name;
    std::uint8_t code;
};

inline constexpr std::array<CompressTypeCode, 2> kCompressTypes = {{
    {"none", 0},
    {"zstd", 1},
}};

}  // namespace qzfastobjects::compress
