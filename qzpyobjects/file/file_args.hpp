#pragma once
// The argument forms of FileObject: a path, converted the way os.fspath and open() do it (a
// str encoded with the file-system encoding, bytes, or an object with __fspath__), and
// content copied into the file's own buffer.

#include <string>

#include "qzfastobjects/file/file_bytes.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::file {

struct FsPath {
    std::string bytes;  // the system's bytes for the path
};

struct FileData {
    qzfastobjects::file::FileBytes bytes;
};

// False with the conversion's own error set (TypeError for what is not path-like).
bool convert(PyObject* object, FsPath& out);

// bytes and bytearray copied in one step; any other object as the glue reads a byte
// vector (a str refused, else a sequence of ints 0 to 255).
bool convert(PyObject* object, FileData& out);

}  // namespace qzpyobjects::file
