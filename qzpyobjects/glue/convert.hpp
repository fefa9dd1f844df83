#pragma once
// The standard argument converters. Each `convert` returns false with a Python error set;
// `arg` adds the "while processing '<name>'" note to that error.

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "qzfastobjects/common/bytes.hpp"
#include "qzpyobjects/glue/python.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::glue {

// "'int' object is not an instance of 'bool'"; `expected` may join names with " | ".
void set_downcast_error(PyObject* object, const char* expected);

// Adds a PEP 678 note to the current exception; a failure to add it is discarded.
void add_note_to_current_error(const std::string& note);

// Any object, as it is (borrowed).
inline bool convert(PyObject* object, PyObject*& out) {
    out = object;
    return true;
}
// Text of a str (or subclass): UTF-8, borrowed from the object for the call's duration.
bool convert(PyObject* object, std::string_view& out);
bool convert(PyObject* object, std::string& out);
// A bytes object (or subclass), read in place.
bool convert(PyObject* object, qzfastobjects::common::ByteSpan& out);
// bytes or bytearray copied; any other sequence of 8-bit integers.
bool convert(PyObject* object, qzfastobjects::common::Bytes& out);
bool convert(PyObject* object, std::int64_t& out);
bool convert(PyObject* object, std::uint64_t& out);
bool convert(PyObject* object, double& out);
bool convert(PyObject* object, bool& out);

// Narrow integers: the 64-bit conversion, then a range test.
template <class T>
    requires(std::is_integral_v<T> && sizeof(T) < 8 && !std::is_same_v<T, bool>)
bool convert(PyObject* object, T& out) {
    using Wide = std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>;
    Wide wide{};
    if (!convert(object, wide)) return false;
    if (wide < static_cast<Wide>(std::numeric_limits<T>::min()) ||
        wide > static_cast<Wide>(std::numeric_limits<T>::max())) {
        PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
        return false;
    }
    out = static_cast<T>(wide);
    return true;
}

// Sequence of items (anything but str passing PySequence_Check), read by iteration.
bool check_sequence_argument(PyObject* object);
template <class T>
bool convert(PyObject* object, std::vector<T>& out) {
    if (!check_sequence_argument(object)) return false;
    Py_ssize_t hint = PyObject_Length(object);
    if (hint < 0) PyErr_Clear();
    std::vector<T> items;
    if (hint > 0) items.reserve(static_cast<std::size_t>(hint));
    Ref iterator = Ref::steal(PyObject_GetIter(object));
    if (!iterator) return false;
    while (Ref item = Ref::steal(PyIter_Next(iterator.get()))) {
        T value{};
        if (!convert(item.get(), value)) return false;
        items.push_back(std::move(value));
    }
    if (PyErr_Occurred()) return false;
    out = std::move(items);
    return true;
}

// Converts one argument, adding the argument note on failure (glue::Args does this for
// declared parameters; a property setter names its value "value").
template <class T>
bool arg(PyObject* object, const char* name, T& out) {
    if (convert(object, out)) return true;
    add_note_to_current_error(std::string("while processing '") + name + "'");
    return false;
}

// New Python objects from core values.
PyObject* new_bytes(qzfastobjects::common::ByteSpan bytes);
PyObject* new_str(std::string_view utf8);

}  // namespace qzpyobjects::glue
