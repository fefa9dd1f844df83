/*
 * Tests for building file objects, either from a path on disk or from bytes paired with an inType
 * name; they also cover the error text of a failed read, the written body and the repr text. From
 * a path, the last part of the name gives both the object's name and its inType, and the content
 * is read whole. FileSourceTest gives each filesystem test its own temporary folder. SetUp must
 * run before write is called, and the paths write returns stay readable only until TearDown
 * removes the folder. The file-name tables fix the extension rules, including upper-case endings,
 * JPEG read as jpg, and the fall-back to the custom inType bin.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "qzfastobjects/body/itp.hpp"
#include "qzfastobjects/file/file_object.hpp"
#include "qzfastobjects/file/file_repr.hpp"
#include "qzfastobjects/file/path_parts.hpp"
#include "qzfastobjects/intype/extension_table.hpp"
#include "qzfastobjects/intype/intype_names.hpp"
#include "tests/qzfastobjects/support/hex.hpp"

namespace {

using namespace qzfastobjects::file;
using qzfastobjects::common::Bytes;
using qzfastobjects::intype::Interpretator;
using qzfastobjects::testing::to_hex;
namespace fs = std::filesystem;

// Copies the text's bytes unchanged into a FileBytes, so expected file data can be written as a
// string literal.
FileBytes bytes_of(std::string_view text) { return FileBytes(text.begin(), text.end()); }

// A fresh folder per test, removed with everything in it afterwards.
class FileSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name plus a random number keeps folders of different tests and runs apart and
        // makes a clash unlikely; remove_all then clears any leftover folder of the same name
        // before it is created fresh.
        dir_ = fs::temp_directory_path() / (std::string("qz_file_source_") + info->name() + "_" +
                                            std::to_string(std::random_device{}()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode keeps newline translation from changing the bytes. The stream is a temporary, so
    // it is flushed and closed at the end of the statement, before the path is returned for
    // from_path to read.
    std::string write(const std::string& name, std::string_view content) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
        return path.string();
    }

    fs::path dir_;
};

TEST(PathParts, LastComponent) {
    const struct {
        std::string_view path;
        std::optional<std::string_view> name;
    } cases[] = {
        {"/tmp/report.TXT", "report.TXT"}, {"report.TXT", "report.TXT"}, {"dir/file/", "file"},
        {"dir/file/.", "file"},            {"dir//file//", "file"},      {"/", std::nullopt},
        {"", std::nullopt},                {".", std::nullopt},          {"dir/..", std::nullopt},
        {"..", std::nullopt},              {"./.profile", ".profile"},
    };
    // Trailing slashes and a trailing dot are skipped before the last part is taken, so dir/file/.
    // and dir//file// both give file. A final part that is empty, the root, a dot or dot-dot gives
    // no name, so dir/.. gives nothing rather than dir.
    for (const auto& c : cases) EXPECT_EQ(last_component(c.path), c.name) << c.path;
}

// The file source's own rule: a leading dot starts no extension, unlike the vocabulary's
// lookup, which reads ".txt" as the extension txt.
TEST(PathParts, IntypeFromTheFileName) {
    const struct {
        std::string_view name;
        std::string_view intype;
    } cases[] = {
        {"report.TXT", "txt"},    {"notes.txt", "txt"},   {"photo.JPEG", "jpg"},  {"db.sqlite3", "sqlite"},
        {"a.b.Png", "png"},       {"archive.tar.gz", "bin"}, {"Makefile", "bin"}, {".profile", "bin"},
        {".txt", "bin"},          {"notes.", "bin"},      {"", "bin"},            {"x.unknown", "bin"},
        {"x.none", "bin"},        {"x.t\xC3\xBCt", "bin"}, {"x.\xFFtxt", "bin"},
    };
    // Only the last dot counts: a.b.Png gives png, and archive.tar.gz gives bin. A name ending in
    // a dot, an extension the vocabulary lacks, the text none, and an extension that is not valid
    // UTF-8 all fall back to bin.
    for (const auto& c : cases) EXPECT_EQ(intype_name_for_file(c.name), c.intype) << c.name;
    EXPECT_EQ(qzfastobjects::intype::intype_from_extension(".txt"), "txt");
}

// The message is the C library's text for the errno followed by the code in parentheses; the
// expected numbers 2 and 21 are the values ENOENT and EISDIR have on Linux.
TEST(FileError, MessageIsTheSystemTextAndCode) {
    EXPECT_EQ(FileError(ENOENT).message(), "No such file or directory (os error 2)");
    EXPECT_EQ(FileError(EISDIR).message(), "Is a directory (os error 21)");
}

TEST_F(FileSourceTest, FromPathReadsNameIntypeAndContent) {
    const struct {
        std::string name;
        Interpretator intype;
    } cases[] = {
        {"report.TXT", Interpretator::standard(9)},
        {"image.png", Interpretator::standard(44)},
        {"archive.tar.gz", Interpretator::custom("bin")},
        {"Makefile", Interpretator::custom("bin")},
        {".profile", Interpretator::custom("bin")},
        {"page.HtM", Interpretator::standard(2)},
    };
    // Each row writes a file under that name and reads it back. A known extension gives a standard
    // inType with its vocabulary code, in any letter case (page.HtM still matches), while anything
    // else becomes custom bin.
    for (const auto& c : cases) {
        const std::string content = "content of " + c.name;
        auto file = RsFileObject::from_path(write(c.name, content));
        ASSERT_TRUE(file) << c.name;
        EXPECT_EQ(file->name, c.name);
        EXPECT_EQ(file->intype, c.intype) << c.name;
        EXPECT_EQ(file->data, bytes_of(content));
    }
}

TEST_F(FileSourceTest, ContentOfEverySizeArrivesWhole) {
    // Around the size hint and the growth steps of the reader.
    for (const std::size_t size : {0, 1, 4095, 65536, 65537, 300001}) {
        std::string content(size, '\0');
        // Since 131 is odd, the pattern only repeats every 256 bytes, so a chunk that is lost,
        // doubled or misplaced shows as a mismatch rather than blending into zeros.
        for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 131 + 7);
        auto file = RsFileObject::from_path(write("blob.bin", content));
        ASSERT_TRUE(file) << size;
        EXPECT_EQ(file->data, bytes_of(content)) << size;
    }
}

TEST_F(FileSourceTest, NameThatIsNotUtf8IsDropped) {
    // 0xE9 followed by a dot is not valid UTF-8, so the name cannot be kept as text; the inType
    // still comes from the .txt ending.
    const std::string name = "caf\xE9.txt";
    auto file = RsFileObject::from_path(write(name, "x"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name, std::nullopt);
    EXPECT_EQ(file->intype, Interpretator::standard(9));
}

TEST_F(FileSourceTest, FailuresAreTheSystemErrors) {
    const std::string file = write("plain.txt", "x");
    const struct {
        std::string path;
        int code;
    } cases[] = {
        {(dir_ / "missing.txt").string(), ENOENT},
        {dir_.string(), EISDIR},
        {file + "/inner", ENOTDIR},
        {file + std::string("\0x", 2), EINVAL},
    };
    // The expected errors are a missing file giving ENOENT, the test folder itself giving EISDIR,
    // a plain file used as a folder giving ENOTDIR, and a path with an embedded NUL byte giving
    // EINVAL. FileError compares by its code.
    for (const auto& c : cases) {
        auto result = RsFileObject::from_path(c.path);
        ASSERT_FALSE(result) << c.path;
        EXPECT_EQ(result.error(), FileError(c.code)) << c.path;
    }
}

TEST(FileSource, FromBytesNamesTheIntype) {
    const struct {
        std::string_view name;
        Interpretator intype;
    } cases[] = {
        {"png", Interpretator::standard(44)},    {"pem", Interpretator::standard(71)},
        {"image/png", Interpretator::custom("image/png")}, {"PNG", Interpretator::custom("PNG")},
        {"none", Interpretator::custom("none")}, {"unknown", Interpretator::custom("unknown")},
        {"", Interpretator::custom("")},
    };
    // The name is matched exactly against the vocabulary: lower-case png and pem become standard.
    // Capitals, a MIME-style name, none, unknown and the empty string each become custom with that
    // same text. from_bytes never sets a name.
    for (const auto& c : cases) {
        const auto file = RsFileObject::from_bytes(bytes_of("hi"), std::string(c.name));
        EXPECT_EQ(file.intype, c.intype) << c.name;
        EXPECT_EQ(file.name, std::nullopt);
        EXPECT_EQ(file.data, bytes_of("hi"));
    }
}

// Written, the body carries the inType's default compression in its flag byte (the byte
// after the type code, the inType code and version 0).
TEST(FileSource, ToTdoWritesTheIntypeDefaultCompression) {
    const struct {
        std::string_view intype;
        std::string_view header;
    } cases[] = {
        {"txt", "00 01 00 09 00 82"},
        {"png", "00 01 00 2C 00 00"},
        {"bin", "00 01 00 01 03 62 69 6E 00 00"},
    };
    const FileBytes content(1000, 'a');
    for (const auto& c : cases) {
        const auto file = RsFileObject::from_bytes(content, std::string(c.intype));
        auto body = file.to_tdo();
        // Turning the object into a body leaves its own data untouched.
        EXPECT_EQ(file.data, content);  // the body holds a copy
        const auto* itp = body.get_if<qzfastobjects::body::Itp>();
        ASSERT_NE(itp, nullptr);
        // Compression is left unset on the Itp, so the flag byte that is written shows the
        // inType's default and not an override.
        EXPECT_EQ(itp->compression, std::nullopt);
        EXPECT_EQ(itp->interpretator_version, 0u);
        auto written = itp->encode();
        ASSERT_TRUE(written);
        // Only the leading header bytes are compared, by cutting the hex text to the expected
        // string's length. The decode below then checks that the payload comes back whole,
        // whatever the flag byte says.
        const std::string header = to_hex(*written).substr(0, c.header.size());
        EXPECT_EQ(header, c.header) << c.intype;
        auto read = qzfastobjects::body::Itp::decode(*written);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->payload, Bytes(content.begin(), content.end()));
    }
}

}  // namespace

namespace {

// Printable here: ASCII graphics and blank, and everything above U+00A0 but U+200B.
bool test_printable(char32_t c, void*) { return (c >= 0x20 && c < 0x7F) || (c > 0xA0 && c != 0x200B); }

TEST(FileRepr, NameIsQuotedAndEscaped) {
    const struct {
        std::optional<std::string> name;
        std::string_view repr;
    } cases[] = {
        {std::nullopt, "<FileObject html (2 bytes)>"},
        {"index.html", "<FileObject \"index.html\" html (2 bytes)>"},
        {"a\"b\\c", "<FileObject \"a\\\"b\\\\c\" html (2 bytes)>"},
        {"t\tr\rn\n", "<FileObject \"t\\tr\\rn\\n\" html (2 bytes)>"},
        {"bell\x07" "del\x7F", "<FileObject \"bell\\u{7}del\\u{7f}\" html (2 bytes)>"},
        {"caf\xC3\xA9 \xE2\x80\x8B\xF0\x9F\x98\x80", "<FileObject \"caf\xC3\xA9 \\u{200b}\xF0\x9F\x98\x80\" html (2 bytes)>"},
        {"", "<FileObject \"\" html (2 bytes)>"},
    };
    for (const auto& c : cases) {
        auto file = RsFileObject::from_bytes(bytes_of("hi"), "html");
        file.name = c.name;
        EXPECT_EQ(file_repr(file, test_printable, nullptr), c.repr);
    }
    const auto custom = RsFileObject::from_bytes(FileBytes(1234, 0), "image/png");
    // A custom inType prints its own text, and the byte count is the data size, here 1234.
    EXPECT_EQ(file_repr(custom, test_printable, nullptr), "<FileObject image/png (1234 bytes)>");
}

}  // namespace
