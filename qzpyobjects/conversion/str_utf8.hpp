#pragma once
// The UTF-8 of an exact str. CPython keeps the UTF-8 it makes of a non-ASCII str attached to
// that str for the str's lifetime: welcome for short texts that are encoded again and
// again, but a large text would hold a second copy of itself after the call. Large
// non-ASCII texts therefore take a temporary copy, freed with this object; ASCII texts are
// their own UTF-8 and never copy.

#include "qzpyobjects/glue/object_layout.hpp"
#include "qzpyobjects/glue/python.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::conversion {

class StrUtf8 {
public:
    // Texts of at least this many code points are large.
    static constexpr Py_ssize_t kLargeText = Py_ssize_t{1} << 14;

    static bool is_large(PyObject* text) { return glue::str_length(text) >= kLargeText; }

    // False with the Python error set (UnicodeEncodeError for lone surrogates).
    bool read(PyObject* text) { return is_large(text) ? read_large(text) : read_cached(text); }
    bool read_cached(PyObject* text) {
        data_ = PyUnicode_AsUTF8AndSize(text, &size_);
        return data_ != nullptr;
    }
    // 1 when `text` is ASCII (it is then its own UTF-8, and reading it attaches nothing),
    // 0 when not, -1 on error.
    static int is_ascii(PyObject* text) {
        glue::Ref ascii = glue::Ref::steal(PyObject_CallMethod(text, "isascii", nullptr));
        return ascii ? ascii.get() == Py_True : -1;
    }
    bool read_large(PyObject* text) {
        const int ascii = is_ascii(text);
        if (ascii < 0) return false;
        if (ascii) return read_cached(text);
        copy_ = glue::Ref::steal(PyUnicode_AsUTF8String(text));
        if (!copy_) return false;
        data_ = PyBytes_AsString(copy_.get());
        size_ = PyBytes_Size(copy_.get());
        return true;
    }

    const char* data() const { return data_; }
    Py_ssize_t size() const { return size_; }

private:
    const char* data_ = nullptr;
    Py_ssize_t size_ = 0;
    glue::Ref copy_;
};

}  // namespace qzpyobjects::conversion
