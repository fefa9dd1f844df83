/*
 * Checks the standard intype tables: code-to-name and name-to-code lookups, how a name string
 * becomes a standard or custom Interpretator and back to a name, the fixed order of the extension
 * table and how an extension is looked up, and the default compression chosen for each code. Names
 * map to standard codes only on an exact, case-sensitive match, and every fallback (custom names,
 * codes past the table, unknown extensions) is pinned by a case.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qzfastobjects/intype/default_compression.hpp"
#include "qzfastobjects/intype/extension_table.hpp"
#include "qzfastobjects/intype/interpretator.hpp"
#include "qzfastobjects/intype/intype_names.hpp"

namespace {

using namespace qzfastobjects::intype;

// Builders for expected values: standard wraps a numeric code, custom takes ownership of a name,
// so the case tables stay one row per line.
Interpretator standard(std::uint16_t code) { return Interpretator::standard(code); }
Interpretator custom(std::string name) { return Interpretator::custom(std::move(name)); }

// Each anchor is checked both ways, code to name through intype_name and name to code through
// standard_code_of. Code 72, the first one past the last anchor (71), and the top of the 16-bit
// range both yield nullopt.
TEST(IntypeNames, CodesFollowTheNameTable) {
    const struct {
        std::uint16_t code;
        std::string_view name;
    } anchors[] = {{0, "none"}, {1, "unknown"}, {2, "html"}, {9, "txt"}, {17, "cpp"}, {44, "png"},
                   {45, "jpg"}, {63, "ttf"}, {67, "sqlite"}, {71, "pem"}};
    for (const auto& anchor : anchors) {
        EXPECT_EQ(intype_name(anchor.code), anchor.name) << anchor.code;
        EXPECT_EQ(standard_code_of(anchor.name), anchor.code) << anchor.name;
    }
    EXPECT_EQ(intype_name(72), std::nullopt);
    EXPECT_EQ(intype_name(65535), std::nullopt);

    // Every name is distinct, so the code a name finds is its own index.
    for (std::size_t code = 0; code < kStandardNames.size(); ++code)
        EXPECT_EQ(standard_code_of(kStandardNames[code]), code) << kStandardNames[code];
}

// The string_view and std::string entry points must agree. Only an exact table name becomes
// standard; "none" and "unknown" hold codes 0 and 1 yet still come back custom, as do a different
// case, a leading space, the empty string and a MIME-style name.
TEST(Interpretator, FromName) {
    const struct {
        std::string_view name;
        Interpretator expected;
    } cases[] = {
        {"png", standard(44)},
        {"pem", standard(71)},
        {"html", standard(2)},
        {"none", custom("none")},        // a name only, never code 0
        {"unknown", custom("unknown")},  // a name only, never code 1
        {"bin", custom("bin")},
        {"PNG", custom("PNG")},  // case-sensitive
        {" png", custom(" png")},  // no trimming
        {"", custom("")},
        {"image/png", custom("image/png")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(interpretator_code_from_str(c.name), c.expected) << c.name;
        EXPECT_EQ(interpretator_code_from_name(std::string(c.name)), c.expected) << c.name;
    }
}

// A custom name is echoed back unchanged, even when empty. A standard code inside the table gives
// its table name, code 0 included, while codes 72 and 100 fall back to "bin".
TEST(Interpretator, MimeName) {
    const struct {
        Interpretator interpretator;
        std::string_view expected;
    } cases[] = {
        {custom("bin"), "bin"}, {custom("PNG"), "PNG"}, {custom(""), ""},   {standard(44), "png"},
        {standard(0), "none"},  {standard(71), "pem"},  {standard(72), "bin"}, {standard(100), "bin"},
    };
    for (const auto& c : cases) EXPECT_EQ(intype_mime_name(c.interpretator), c.expected) << c.expected;
}

// The expected list pins both the content and the order of extension_rows, so inserting or moving
// a row anywhere fails this test. Every row must carry a code of at least kFirstStandardCode, so
// no extension can ever yield none or unknown.
TEST(ExtensionTable, RowsInStoredOrder) {
    const std::vector<std::string_view> expected = {
        "html", "htm",  "css",  "js",   "ts",    "tsx",   "jsx",    "svg",     "txt",  "xml",  "log",   "pdf",
        "wasm", "py",   "c",    "h",    "cpp",   "cc",    "cxx",    "hpp",     "hh",   "hxx",  "rs",    "go",
        "java", "kt",   "kts",  "swift", "cs",   "php",   "rb",     "lua",     "sh",   "bash", "ps1",   "sql",
        "proto", "graphql", "gql", "asm", "s",   "bat",   "cmd",    "exe",     "dll",  "so",   "dylib", "obj",
        "o",    "class", "jar", "apk",  "png",   "jpg",   "jpeg",   "jpe",     "webp", "avif", "tif",   "tiff",
        "ico",  "wav",  "flac", "aac",  "m4a",   "ogg",   "opus",   "mp4",     "mkv",  "webm", "mov",   "docx",
        "xlsx", "pptx", "ttf",  "otf",  "woff",  "woff2", "sqlite", "sqlite3", "parquet", "npy", "npz", "pem",
    };
    std::vector<std::string_view> stored;
    for (const auto& row : extension_rows()) {
        stored.push_back(row.extension);
        EXPECT_GE(row.code, kFirstStandardCode) << row.extension;
    }
    EXPECT_EQ(stored, expected);
}

// Lookup uses the text after the last dot, folds ASCII capitals to lower case and maps aliases to
// a canonical name, so "JPEG" gives "jpg" and "sqlite3" gives "sqlite". An empty extension and the
// reserved names none and unknown find nothing.
TEST(ExtensionTable, Lookup) {
    const struct {
        std::string_view text;
        std::optional<std::string_view> expected;
    } cases[] = {
        {"png", "png"},
        {"PNG", "png"},
        {"JPEG", "jpg"},
        {"jpe", "jpg"},
        {"sqlite3", "sqlite"},
        {"htm", "html"},
        {"s", "asm"},
        {"tar.gz", std::nullopt},  // looks up "gz"
        {"archive.tar.txt", "txt"},
        {".txt", "txt"},
        {"report.TXT", "txt"},
        {"", std::nullopt},
        {"file.", std::nullopt},  // empty extension
        {"none", std::nullopt},
        {"unknown", std::nullopt},
        {"pngx", std::nullopt},
        {"pn", std::nullopt},
        {"P\xC3\x89G", std::nullopt},  // only ASCII letters fold
    };
    for (const auto& c : cases) EXPECT_EQ(intype_from_extension(c.text), c.expected) << c.text;
}

TEST(DefaultCompression, ByInterpretator) {
    // Each case maps to one of these two fixed settings. Codes 0 and 1, codes past the table and
    // any custom name, even one spelled like a table name, all get the all-zero setting.
    const CompressionInfo as_is{0, 0, 0, 0};
    const CompressionInfo zstd{1, 0, 0, 2};
    const struct {
        Interpretator interpretator;
        CompressionInfo expected;
    } cases[] = {
        {standard(2), zstd},        {standard(9), zstd},     {standard(11), zstd},     {standard(12), as_is},
        {standard(41), zstd},       {standard(42), as_is},   {standard(49), as_is},    {standard(50), zstd},
        {standard(51), as_is},      {standard(62), as_is},   {standard(63), zstd},     {standard(64), zstd},
        {standard(65), as_is},      {standard(66), as_is},   {standard(67), zstd},     {standard(68), as_is},
        {standard(69), zstd},       {standard(70), as_is},   {standard(71), zstd},     {standard(0), as_is},
        {standard(1), as_is},       {standard(72), as_is},   {standard(500), as_is},   {custom("txt"), as_is},
    };
    for (const auto& c : cases)
        EXPECT_EQ(default_compression(c.interpretator), c.expected) << intype_mime_name(c.interpretator);

    // Counts the all-zero entries across the standard range by indexing default_compressions()
    // with the code itself, so a changed row that the sampled cases above skip still moves the
    // total away from 25.
    std::size_t stored = 0;
    for (std::size_t code = kFirstStandardCode; code < kStandardCount; ++code)
        stored += default_compressions()[code] == as_is;
    EXPECT_EQ(stored, 25u);
}

}  // namespace
