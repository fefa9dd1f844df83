/*
 * Turns a path-like object into its file-system bytes: os.fspath first, then the file-system
 * encoding for a str result; any failure returns false with the Python error left set.
 */
#include "qzpyobjects/file/fs_path.hpp"

#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::file {

bool convert(PyObject* object, FsPath& out) {
    using glue::Ref;
    Ref path = Ref::steal(PyOS_FSPath(object));
    if (!path) return false;
    Ref encoded = PyBytes_Check(path.get()) ? path : Ref::steal(PyUnicode_EncodeFSDefault(path.get()));
    if (!encoded) return false;
    char* data = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(encoded.get(), &data, &size) < 0) return false;
    out.bytes.assign(data, static_cast<std::size_t>(size));
    return true;
}

}  // namespace qzpyobjects::file
