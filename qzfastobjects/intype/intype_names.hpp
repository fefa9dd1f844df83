#pragma once
// The 72 standard inType names. A name's code is its index: the ITP header, `_core_tables`
// and the file source all number inTypes by this one array.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qzfastobjects::intype {

inline constexpr std::size_t kStandardCount = 72;

// Codes 0 and 1 are names only: on the wire 0 is invalid and 1 announces a custom name.
inline constexpr std::uint16_t kCodeNone = 0;
inline constexpr std::uint16_t kCodeUnknown = 1;
inline constexpr std::uint16_t kFirstStandardCode = 2;

inline constexpr std::array<std::string_view, kStandardCount> kStandardNames = {
    "none", "unknown", "html",  "css",  "js",    "ts",   "tsx",   "jsx",     "svg",     "txt",  "xml",  "log",
    "pdf",  "wasm",    "py",    "c",    "h",     "cpp",  "hpp",   "rs",      "go",      "java", "kt",   "swift",
    "cs",   "php",     "rb",    "lua",  "sh",    "ps1",  "sql",   "proto",   "graphql", "asm",  "bat",  "cmd",
    "exe",  "dll",     "so",    "dylib", "obj",  "class", "jar",  "apk",     "png",     "jpg",  "webp", "avif",
    "tif",  "ico",     "wav",   "flac", "aac",   "m4a",  "ogg",   "opus",    "mp4",     "mkv",  "webm", "mov",
    "docx", "xlsx",    "pptx",  "ttf",  "otf",   "woff", "woff2", "sqlite",  "parquet", "npy",  "npz",  "pem",
};

// Names in code order, 0 to 71.
constexpr std::span<const std::string_view> standard_names() { return kStandardNames; }

// The name of a standard code; none for codes 72 and above, which the caller shows as the
// number itself.
constexpr std::optional<std::string_view> intype_name(std::uint16_t code) {
    if (code >= kStandardCount) return std::nullopt;
    return kStandardNames[code];
}

// The code whose name is exactly `name` (case-sensitive), 0 and 1 included; none otherwise.
constexpr std::optional<std::uint16_t> standard_code_of(std::string_view name) {
    for (std::size_t code = 0; code < kStandardCount; ++code)
        if (kStandardNames[code] == name) return static_cast<std::uint16_t>(code);
    return std::nullopt;
}

}  // namespace qzfastobjects::intype
