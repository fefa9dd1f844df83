#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "qzfastobjects/file/file_object.hpp"

namespace qzfastobjects::file {
namespace {

using common::Unexpected;

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The error the runtime left in errno; a runtime that left none still reports a failure.
FileError last_error() { return FileError(errno != 0 ? errno : EIO); }

// What the size of a regular file was a moment ago. Only a hint: the file may grow or
// shrink before it is read, and anything but a regular file has none.
std::size_t size_hint(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(std::filesystem::path(path), error);
    return error ? 0 : static_cast<std::size_t>(size);
}

constexpr std::size_t kFirstChunk = 64 * 1024;

}  // namespace

Result<FileBytes, FileError> read_whole_file(std::string_view path) {
    // The runtime takes a terminated name; a NUL inside would silently cut it short.
    if (path.find('\0') != std::string_view::npos) return Unexpected(FileError(EINVAL));
    const std::string terminated(path);

    errno = 0;
    std::unique_ptr<std::FILE, CloseFile> file(std::fopen(terminated.c_str(), "rb"));
    if (!file) return Unexpected(last_error());
    // Reads go straight into the buffer instead of through the stream's own.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);

    // One byte past the hint, so that a file of the expected size ends without a second
    // allocation; a file that grew meanwhile is still read to its end.
    FileBytes data(size_hint(terminated) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == data.size()) data.resize(std::max(data.size() * 2, kFirstChunk));
        errno = 0;
        filled += std::fread(data.data() + filled, 1, data.size() - filled, file.get());
        if (filled == data.size()) continue;
        if (std::ferror(file.get())) return Unexpected(last_error());
        if (std::feof(file.get())) break;
    }
    data.resize(filled);
    return data;
}

}  // namespace qzfastobjects::file
