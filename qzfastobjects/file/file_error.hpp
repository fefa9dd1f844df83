#pragma once
// Why a file could not be read: the system error number that the standard runtime left in
// errno when opening or reading failed. Its text is the system's own message.

#include <string>

namespace qzfastobjects::file {

class FileError {
public:
    constexpr explicit FileError(int code) : code_(code) {}

    constexpr int code() const { return code_; }
    // The system's message for the code, then " (os error N)":
    // "No such file or directory (os error 2)".
    std::string message() const;

    friend constexpr bool operator==(const FileError&, const FileError&) = default;

private:
    int code_;
};

}  // namespace qzfastobjects::file
