#pragma once
// A path argument as the system's bytes for it, converted the way os.fspath and open() do:
// a str (encoded with the file-system encoding), bytes, or an object with __fspath__.

#include <string>

#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::file {

struct FsPath {
    std::string bytes;
};

// False with the conversion's own error set (TypeError for what is not path-like).
bool convert(PyObject* object, FsPath& out);

}  // namespace qzpyobjects::file
