/*
 * Turns Python argument objects into C++ values, and C++ values back into new Python objects,
 * returning false with a Python exception set when a conversion fails. Type mismatches go through
 * set_downcast_error; numeric overloads keep whatever exception the CPython conversion raised.
 * Borrowed results (string_view, ByteSpan) point into the source object and stay valid only while
 * it lives.
 */
#include "qzpyobjects/glue/convert.hpp"

#include <cstring>

namespace qzpyobjects::glue {
namespace {

// Falls back to a fixed placeholder and clears the lookup's error, so a failed name lookup never
// replaces the TypeError the caller is about to set.
std::string type_qualname(PyObject* object) {
    Ref name = Ref::steal(PyType_GetQualName(Py_TYPE(object)));
    Py_ssize_t size = 0;
    const char* text = name ? PyUnicode_AsUTF8AndSize(name.get(), &size) : nullptr;
    if (!text) {
        PyErr_Clear();
        return "<failed to extract type name>";
    }
    return std::string(text, size);
}

bool is_numpy_bool(PyObject* object) {
    Ref name = Ref::steal(PyType_GetName(Py_TYPE(object)));
    // Either lookup may fail; clearing the error right after is what lets a failed lookup mean
    // only "not a NumPy boolean".
    Ref module = Ref::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__module__"));
    PyErr_Clear();
    if (!name || !module || !PyUnicode_Check(module.get())) return false;
    // Both type names "bool_" and "bool" are accepted, but only when __module__ is exactly
    // "numpy".
    return (PyUnicode_CompareWithASCIIString(name.get(), "bool_") == 0 ||
            PyUnicode_CompareWithASCIIString(name.get(), "bool") == 0) &&
           PyUnicode_CompareWithASCIIString(module.get(), "numpy") == 0;
}

}  // namespace

void set_downcast_error(PyObject* object, const char* expected) {
    std::string message = object == Py_None ? std::string("'None' is not an instance of '")
                                             : "'" + type_qualname(object) + "' object is not an instance of '";
    message += expected;
    message += "'";
    PyErr_SetString(PyExc_TypeError, message.c_str());
}

void add_note_to_current_error(const std::string& note) {
    // Takes ownership of the pending exception and clears it, so add_note runs as ordinary Python
    // code with no error set; with nothing raised it does nothing.
    PyObject* error = PyErr_GetRaisedException();
    if (!error) return;
    Ref result = Ref::steal(PyObject_CallMethod(error, "add_note", "s", note.c_str()));
    // A failing add_note must not replace the original exception, so its error is dropped before
    // the original is handed back.
    if (!result) PyErr_Clear();
    PyErr_SetRaisedException(error);
}

bool convert(PyObject* object, std::string_view& out) {
    if (!PyUnicode_Check(object)) {
        set_downcast_error(object, "str");
        return false;
    }
    Py_ssize_t size = 0;
    // The buffer is the UTF-8 form cached by the str itself; text with no UTF-8 form, such as a
    // lone surrogate, fails here with an error set.
    const char* data = PyUnicode_AsUTF8AndSize(object, &size);
    if (!data) return false;
    out = std::string_view(data, static_cast<std::size_t>(size));
    return true;
}

bool convert(PyObject* object, std::string& out) {
    std::string_view view;
    if (!convert(object, view)) return false;
    out.assign(view);
    return true;
}

bool convert(PyObject* object, qzfastobjects::common::ByteSpan& out) {
    if (!PyBytes_Check(object)) {
        set_downcast_error(object, "bytes");
        return false;
    }
    out = {reinterpret_cast<const std::uint8_t*>(PyBytes_AsString(object)),
           static_cast<std::size_t>(PyBytes_Size(object))};
    return true;
}

bool convert(PyObject* object, qzfastobjects::common::Bytes& out) {
    if (PyBytes_Check(object)) {
        auto* data = reinterpret_cast<const std::uint8_t*>(PyBytes_AsString(object));
        out.assign(data, data + PyBytes_Size(object));
        return true;
    }
    if (PyByteArray_Check(object)) {
        auto* data = reinterpret_cast<const std::uint8_t*>(PyByteArray_AsString(object));
        out.assign(data, data + PyByteArray_Size(object));
        return true;
    }
    std::vector<std::uint8_t> items;
    // Each item goes through the narrow uint8_t conversion, so [1, 256] fails with OverflowError
    // at 256.
    if (!convert<std::uint8_t>(object, items)) return false;  // the item-by-item sequence path
    out = std::move(items);
    return true;
}

bool convert(PyObject* object, std::int64_t& out) {
    long long value = PyLong_AsLongLong(object);
    // -1 is both a valid result and the error sentinel, so only PyErr_Occurred tells them apart;
    // the unsigned and double overloads use the same test.
    if (value == -1 && PyErr_Occurred()) return false;
    out = value;
    return true;
}

bool convert(PyObject* object, std::uint64_t& out) {
    // PyLong_AsUnsignedLongLong accepts only int objects, so objects with __index__ are turned
    // into an int first; negative values then fail with OverflowError.
    Ref index = Ref::steal(PyNumber_Index(object));
    if (!index) return false;
    unsigned long long value = PyLong_AsUnsignedLongLong(index.get());
    if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
    out = value;
    return true;
}

bool convert(PyObject* object, double& out) {
    double value = PyFloat_AsDouble(object);
    if (value == -1.0 && PyErr_Occurred()) return false;
    out = value;
    return true;
}

bool convert(PyObject* object, bool& out) {
    // True and False are singletons, so identity decides; other objects such as 1 are refused
    // rather than tested for truth.
    if (object == Py_True || object == Py_False) {
        out = object == Py_True;
        return true;
    }
    if (is_numpy_bool(object)) {
        int truth = PyObject_IsTrue(object);
        if (truth < 0) return false;
        out = truth == 1;
        return true;
    }
    set_downcast_error(object, "bool");
    return false;
}

bool check_sequence_argument(PyObject* object) {
    if (PyUnicode_Check(object)) {
        PyErr_SetString(PyExc_TypeError, "Can't extract `str` to `Vec`");
        return false;
    }
    if (!PySequence_Check(object)) {
        set_downcast_error(object, "Sequence");
        return false;
    }
    return true;
}

PyObject* new_bytes(qzfastobjects::common::ByteSpan bytes) {
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<Py_ssize_t>(bytes.size()));
}

PyObject* new_str(std::string_view utf8) {
    // The "replace" handler turns invalid UTF-8 into U+FFFD, so malformed bytes do not make this
    // call fail.
    return PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "replace");
}

}  // namespace qzpyobjects::glue
