#pragma once
// How a file object shows itself: <FileObject "notes.txt" txt (12 bytes)>, or without a
// name <FileObject html (5 bytes)>.

#include <string>

#include "qzfastobjects/file/file_object.hpp"

namespace qzfastobjects::file {

// Whether a code point may stand in the text as it is. The host language decides, so that
// a name reads the way its own strings do.
using IsPrintable = bool (*)(char32_t code_point, void* context);

// The name goes in double quotes, where '"' and '\' get a backslash, tab, CR and LF read
// \t, \r and \n, any other code point that `printable` refuses reads \u{hex}, and the rest
// stays as it is.
std::string file_repr(const RsFileObject& file, IsPrintable printable, void* context);

}  // namespace qzfastobjects::file
