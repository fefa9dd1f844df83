/*
 * Turns a Python object into a core Value by its type. py_to_value bounds the depth and matches
 * the exact built-in types by pointer. other_to_value then tries subclass checks, a TypedValue and
 * datetimes in a fixed order before raising TypeError. Lists, tuples and dicts recurse at depth +
 * 1 through the *_rest_to_value walks, which other walks can also enter part way. Each failure
 * returns false with a Python error set.
 */
#include "qzpyobjects/conversion/py_to_value.hpp"

#include "qzpyobjects/conversion/py_scalars.hpp"
#include "qzpyobjects/glue/inert.hpp"
#include "qzpyobjects/glue/dict_walk.hpp"
#include "qzpyobjects/glue/ref.hpp"
#include "qzpyobjects/typed/typed_value.hpp"

namespace qzpyobjects::conversion {

using glue::Ref;
using namespace qzfastobjects::serialization;

namespace {

// Items arrive as borrowed references, and converting one can run Python code (str(), bit_length,
// __reduce__) that may drop it from its container, so a non-inert item is held by a Ref until its
// conversion ends.
bool convert_item(PyObject* item, std::size_t depth, Value& out) {
    if (glue::is_inert(item)) return py_to_value(item, depth, out);
    Ref hold = Ref::borrow(item);
    return py_to_value(item, depth, out);
}

bool list_to_value(PyObject* list, std::size_t depth, Value& out) {
    // The length is read once, and list_rest_to_value stops at the smaller of it and the live
    // length. A list shrunk by code run during the walk is never read past its end, and items
    // added meanwhile are not converted.
    const Py_ssize_t start_len = PyList_Size(list);
    Array items;
    items.reserve(static_cast<std::size_t>(start_len));
    if (!list_rest_to_value(list, 0, start_len, depth, items)) return false;
    out = std::move(items);
    return true;
}

bool tuple_to_value(PyObject* tuple, std::size_t depth, Value& out) {
    Array items;
    items.reserve(static_cast<std::size_t>(PyTuple_Size(tuple)));
    if (!tuple_rest_to_value(tuple, 0, depth, items)) return false;
    out = std::move(items);
    return true;
}

bool dict_to_value(PyObject* dict, std::size_t depth, Value& out) {
    glue::DictPlace place{PyDict_Size(dict)};
    Map pairs;
    pairs.reserve(static_cast<std::size_t>(place.size));
    if (!dict_rest_to_value(dict, place, depth, pairs)) return false;
    out = std::move(pairs);
    return true;
}

bool int_to_value(PyObject* number, Value& out) {
    int overflow = 0;
    // A value that fits is stored as int64. Otherwise wide_int takes it: overflow 1 up to 2^64 - 1
    // becomes UInt (2^63 gives 9223372036854775808), and anything else, such as -2^63 - 1, becomes
    // the minimal big-endian bytes of a BigInt.
    long long small = PyLong_AsLongLongAndOverflow(number, &overflow);
    if (!overflow) {
        // -1 is a valid value; only a set error marks a failure.
        if (small == -1 && PyErr_Occurred()) return false;
        out = static_cast<std::int64_t>(small);
        return true;
    }
    WideIntForm wide;
    switch (wide_int(number, overflow, wide)) {
        case WideInt::Unsigned: out = UInt{wide.unsigned_value}; return true;
        case WideInt::Big: out = BigInt{Bytes(wide.minimal.begin(), wide.minimal.end())}; return true;
        case WideInt::Failed: return false;
    }
    return false;
}

// The Value a TypedValue holds, or nullptr when `object` is not one.
const Value* typed_value_contents(PyObject* object) {
    // The type exists once the module has initialised; without it no instance can exist.
    PyTypeObject* type = typed::TypedValueClass::type_or_null();
    if (!type) {
        PyErr_Clear();
        return nullptr;
    }
    if (Py_TYPE(object) != type) return nullptr;  // the class cannot be subclassed
    return &typed::TypedValueClass::value(object);
}

// Always false; if the type's name cannot be read, that error stays set instead of the TypeError.
bool unsupported(PyObject* object) {
    Ref name = Ref::steal(PyType_GetName(Py_TYPE(object)));
    if (!name) return false;
    PyErr_Format(PyExc_TypeError, "unsupported type for QZ serialization: %U", name.get());
    return false;
}

// An exact str can fail to encode. A subclass goes through its own __str__ in str_text, which
// never fails but falls back to an unprintable marker.
bool str_to_value(PyObject* object, Value& out) {
    Str text;
    if (Py_TYPE(object) == &PyUnicode_Type) {
        if (!exact_str_text(object, text.text)) return false;
    } else {
        text.text = str_text(object);
    }
    out = std::move(text);
    return true;
}

bool bytes_to_value(const char* data, Py_ssize_t size, Value& out) {
    out = Bin{Bytes(data, data + size)};
    return true;
}

// The tests after the fast exact-type ones, in their fixed order.
bool other_to_value(PyObject* object, std::size_t depth, Value& out) {
    // Only objects whose exact type matched none of py_to_value's tests get here, so these tests
    // catch subclasses, and the first one that passes decides.
    if (PyLong_Check(object)) return int_to_value(object, out);
    if (PyFloat_Check(object)) {
        out = PyFloat_AsDouble(object);
        return !PyErr_Occurred();
    }
    if (PyUnicode_Check(object)) return str_to_value(object, out);
    if (PyBytes_Check(object)) return bytes_to_value(PyBytes_AsString(object), PyBytes_Size(object), out);
    if (PyByteArray_Check(object))
        return bytes_to_value(PyByteArray_AsString(object), PyByteArray_Size(object), out);
    if (const Value* typed = typed_value_contents(object)) {
        out = *typed;
        return true;
    }
    if (PyList_Check(object)) return list_to_value(object, depth, out);
    if (PyTuple_Check(object)) return tuple_to_value(object, depth, out);
    if (PyDict_Check(object)) return dict_to_value(object, depth, out);
    // Checked last because the lookup can import datetime and fail, giving -1 with an error set.
    int is_dt = is_datetime(object);
    if (is_dt < 0) return false;
    if (is_dt) return datetime_to_value(object, out);
    return unsupported(object);
}

}  // namespace

bool list_rest_to_value(PyObject* list, Py_ssize_t from, Py_ssize_t start_len, std::size_t depth, Array& items) {
    for (Py_ssize_t i = from; i < start_len && i < PyList_Size(list); ++i) {
        // The slot is appended first and converted in place, so the item's Value is never copied.
        items.emplace_back();
        if (!convert_item(PyList_GetItem(list, i), depth + 1, items.back())) return false;
    }
    return true;
}

bool tuple_rest_to_value(PyObject* tuple, Py_ssize_t from, std::size_t depth, Array& items) {
    // A tuple cannot change length, so its size is read once.
    const Py_ssize_t len = PyTuple_Size(tuple);
    for (Py_ssize_t i = from; i < len; ++i) {
        items.emplace_back();
        if (!convert_item(PyTuple_GetItem(tuple, i), depth + 1, items.back())) return false;
    }
    return true;
}

bool dict_rest_to_value(PyObject* dict, glue::DictPlace& place, std::size_t depth, Map& pairs) {
    return glue::walk_dict_from(dict, place, [&](PyObject* key, PyObject* value) {
        // The key is converted before the value, each at depth + 1; a false from either ends the
        // walk.
        auto& pair = pairs.emplace_back();
        return py_to_value(key, depth + 1, pair.first) && py_to_value(value, depth + 1, pair.second);
    });
}

bool py_to_value(PyObject* object, std::size_t depth, Value& out) {
    // The top object is at depth 0, so depth 512 still converts and 513 raises.
    if (depth > kMaxConvertDepth) {
        PyErr_SetString(PyExc_ValueError, "recursion limit exceeded");
        return false;
    }
    PyTypeObject* type = Py_TYPE(object);
    if (object == Py_None) {
        out = Nil{};
        return true;
    }
    if (type == &PyBool_Type) {
        out = object == Py_True;
        return true;
    }
    if (type == &PyUnicode_Type) return str_to_value(object, out);
    if (type == &PyLong_Type) return int_to_value(object, out);
    if (type == &PyFloat_Type) {
        out = PyFloat_AsDouble(object);
        return true;
    }
    if (type == &PyBytes_Type) return bytes_to_value(PyBytes_AsString(object), PyBytes_Size(object), out);
    if (type == &PyDict_Type) return dict_to_value(object, depth, out);
    if (type == &PyList_Type) return list_to_value(object, depth, out);
    if (type == &PyTuple_Type) return tuple_to_value(object, depth, out);
    return other_to_value(object, depth, out);
}

}  // namespace qzpyobjects::conversion
