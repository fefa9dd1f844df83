/*
 * Builds the error text from the system's message for the code, then the code itself.
 */
#include "qzfastobjects/file/file_error.hpp"

#include <cstring>

namespace qzfastobjects::file {

std::string FileError::message() const {
    return std::string(std::strerror(code_)) + " (os error " + std::to_string(code_) + ")";
}

}  // namespace qzfastobjects::file
