#pragma once
// The MIME media types the framework's older clients name bodies by, and the inType each
// one stands for. The module itself never looks a MIME type up; this is the one copy that
// `_core_tables` hands to the Python layer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qzfastobjects/intype/intype_names.hpp"

namespace qzfastobjects::intype {

struct MimeRow {
    std::string_view mime;
    std::string_view intype;  // a standard name, "html" to "pem"
};

// Grouped by inType, each group's first row its preferred MIME type.
inline constexpr std::array<MimeRow, 83> kMimeRows = {{
    {"text/html", "html"},
    {"application/xhtml+xml", "html"},
    {"text/css", "css"},
    {"application/javascript", "js"},
    {"text/javascript", "js"},
    {"application/ecmascript", "js"},
    {"text/ecmascript", "js"},
    {"application/typescript", "ts"},
    {"text/typescript", "ts"},
    {"text/tsx", "tsx"},
    {"text/jsx", "jsx"},
    {"image/svg+xml", "svg"},
    {"text/plain", "txt"},
    {"text/x-log", "log"},
    {"application/xml", "xml"},
    {"text/xml", "xml"},
    {"application/pdf", "pdf"},
    {"application/wasm", "wasm"},
    {"text/x-python", "py"},
    {"application/x-python-code", "py"},
    {"text/x-c", "c"},
    {"text/x-chdr", "h"},
    {"text/x-c++", "cpp"},
    {"text/x-c++hdr", "hpp"},
    {"text/x-rust", "rs"},
    {"text/x-go", "go"},
    {"text/x-java-source", "java"},
    {"text/x-kotlin", "kt"},
    {"text/x-swift", "swift"},
    {"text/x-csharp", "cs"},
    {"application/x-httpd-php", "php"},
    {"text/x-ruby", "rb"},
    {"text/x-lua", "lua"},
    {"application/x-sh", "sh"},
    {"text/x-shellscript", "sh"},
    {"text/x-powershell", "ps1"},
    {"application/sql", "sql"},
    {"application/x-protobuf", "proto"},
    {"application/graphql", "graphql"},
    {"text/x-asm", "asm"},
    {"application/x-bat", "bat"},
    {"application/x-cmd", "cmd"},
    {"application/vnd.microsoft.portable-executable", "exe"},
    {"application/x-msdownload", "dll"},
    {"application/x-sharedlib", "so"},
    {"application/x-mach-binary", "dylib"},
    {"application/x-object", "obj"},
    {"application/java-vm", "class"},
    {"application/java-archive", "jar"},
    {"application/vnd.android.package-archive", "apk"},
    {"image/png", "png"},
    {"image/jpeg", "jpg"},
    {"image/webp", "webp"},
    {"image/avif", "avif"},
    {"image/tiff", "tif"},
    {"image/x-icon", "ico"},
    {"image/vnd.microsoft.icon", "ico"},
    {"audio/wav", "wav"},
    {"audio/x-wav", "wav"},
    {"audio/flac", "flac"},
    {"audio/aac", "aac"},
    {"audio/mp4", "m4a"},
    {"audio/ogg", "ogg"},
    {"audio/opus", "opus"},
    {"video/mp4", "mp4"},
    {"video/x-matroska", "mkv"},
    {"video/webm", "webm"},
    {"video/quicktime", "mov"},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"},
    {"application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx"},
    {"font/ttf", "ttf"},
    {"font/otf", "otf"},
    {"font/woff", "woff"},
    {"font/woff2", "woff2"},
    {"application/vnd.sqlite3", "sqlite"},
    {"application/x-sqlite3", "sqlite"},
    {"application/vnd.apache.parquet", "parquet"},
    {"application/x-npy", "npy"},
    {"application/x-npz", "npz"},
    {"application/x-pem-file", "pem"},
    {"application/pem-certificate-chain", "pem"},
    {"text/x-pem-file", "pem"},
}};

namespace detail {

inline constexpr std::size_t kNameableCount = kStandardCount - kFirstStandardCode;

// For codes 2 to 71 in code order, the first MIME type listed for that inType.
consteval std::array<MimeRow, kNameableCount> build_preferred_mimes() {
    std::array<MimeRow, kNameableCount> preferred{};
    for (const MimeRow& row : kMimeRows)
        if (!standard_code_of(row.intype) || *standard_code_of(row.intype) < kFirstStandardCode)
            throw "a MIME row names no standard inType";
    for (std::size_t code = kFirstStandardCode; code < kStandardCount; ++code) {
        bool found = false;
        for (const MimeRow& row : kMimeRows) {
            if (found || row.intype != kStandardNames[code]) continue;
            preferred[code - kFirstStandardCode] = row;
            found = true;
        }
        if (!found) throw "an inType has no MIME type";
    }
    return preferred;
}

}  // namespace detail

// One MIME type for every inType from "html" to "pem", in code order.
inline constexpr std::array<MimeRow, detail::kNameableCount> kPreferredMimes = detail::build_preferred_mimes();

}  // namespace qzfastobjects::intype
