/*
 * Converts FileObject arguments into storage owned on the C++ side. A path goes through the
 * os.fspath protocol to the system's bytes, and content becomes FileBytes. Both forms copy the
 * data out of the Python object, so the results do not depend on the argument staying alive.
 */
#include "qzpyobjects/file/file_args.hpp"

#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::file {

using glue::Ref;
using qzfastobjects::common::Bytes;
using qzfastobjects::file::FileBytes;

namespace {

// Copies exactly `size` bytes starting at `data`. Callers pass the size CPython reports for the
// same object.
FileBytes copy_of(const char* data, Py_ssize_t size) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(data);
    return FileBytes(first, first + size);
}

}  // namespace

bool convert(PyObject* object, FsPath& out) {
    // PyOS_FSPath gives str or bytes, or nullptr with its error already set.
    Ref path = Ref::steal(PyOS_FSPath(object));
    if (!path) return false;
    // A bytes result is used as it is. A str is encoded with the file-system encoding, and a
    // failure of that encoding returns false.
    Ref encoded = PyBytes_Check(path.get()) ? path : Ref::steal(PyUnicode_EncodeFSDefault(path.get()));
    if (!encoded) return false;
    char* data = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(encoded.get(), &data, &size) < 0) return false;
    // Assigning with an explicit size keeps any embedded zero bytes.
    out.bytes.assign(data, static_cast<std::size_t>(size));
    return true;
}

bool convert(PyObject* object, FileData& out) {
    if (PyBytes_Check(object)) {
        out.bytes = copy_of(PyBytes_AsString(object), PyBytes_Size(object));
        return true;
    }
    if (PyByteArray_Check(object)) {
        out.bytes = copy_of(PyByteArray_AsString(object), PyByteArray_Size(object));
        return true;
    }
    // Any other object goes through the glue's byte-vector conversion, and is then copied into
    // FileBytes.
    Bytes items;
    if (!glue::convert(object, items)) return false;
    out.bytes = FileBytes(items.begin(), items.end());
    return true;
}

}  // namespace qzpyobjects::file
