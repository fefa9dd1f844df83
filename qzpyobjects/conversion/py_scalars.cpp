#include "qzpyobjects/conversion/py_scalars.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::conversion {

using glue::Ref;
using qzfastobjects::serialization::BigInt;
using qzfastobjects::serialization::Timestamp;
using qzfastobjects::serialization::Value;

namespace {

// Drops redundant sign bytes so equal numbers always travel as the same bytes.
void strip_sign_bytes(qzfastobjects::common::Bytes& bytes) {
    std::size_t start = 0;
    while (bytes.size() - start >= 2 &&
           ((bytes[start] == 0x00 && bytes[start + 1] < 0x80) || (bytes[start] == 0xFF && bytes[start + 1] >= 0x80)))
        ++start;
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(start));
}

bool bytes_like_contents(PyObject* object, qzfastobjects::common::Bytes& out) {
    const char* data = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_Check(object)) {
        data = PyBytes_AsString(object);
        size = PyBytes_Size(object);
    } else if (PyByteArray_Check(object)) {
        data = PyByteArray_AsString(object);
        size = PyByteArray_Size(object);
    } else {
        PyErr_SetString(PyExc_TypeError, "to_bytes() did not return bytes");
        return false;
    }
    out.assign(data, data + size);
    return true;
}

std::string unprintable(PyObject* object) {
    PyErr_WriteUnraisable(object);
    Ref name = Ref::steal(PyType_GetName(Py_TYPE(object)));
    Py_ssize_t size = 0;
    const char* text = name ? PyUnicode_AsUTF8AndSize(name.get(), &size) : nullptr;
    if (!text) {
        PyErr_Clear();
        return "<unprintable object>";
    }
    return "<unprintable " + std::string(text, size) + " object>";
}

}  // namespace

bool big_int_to_value(PyObject* number, Value& out) {
    Ref bits = Ref::steal(PyObject_CallMethod(number, "bit_length", nullptr));
    if (!bits) return false;
    std::size_t n = PyLong_AsSize_t(bits.get());
    if (n == static_cast<std::size_t>(-1) && PyErr_Occurred()) return false;
    Ref length = Ref::steal(PyLong_FromSize_t(n / 8 + 1));
    Ref to_bytes = Ref::steal(PyObject_GetAttrString(number, "to_bytes"));
    Ref args = length && to_bytes ? Ref::steal(Py_BuildValue("(Os)", length.get(), "big")) : Ref();
    Ref kwargs = args ? Ref::steal(Py_BuildValue("{s:O}", "signed", Py_True)) : Ref();
    if (!kwargs) return false;
    Ref raw = Ref::steal(PyObject_Call(to_bytes.get(), args.get(), kwargs.get()));
    if (!raw) return false;
    BigInt big;
    if (!bytes_like_contents(raw.get(), big.bytes)) return false;
    strip_sign_bytes(big.bytes);
    out = std::move(big);
    return true;
}

bool exact_str_text(PyObject* text, std::string& out) {
    Py_ssize_t size = 0;
    if (const char* utf8 = PyUnicode_AsUTF8AndSize(text, &size)) {
        out.assign(utf8, static_cast<std::size_t>(size));
        return true;
    }
    if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) return false;
    PyErr_Clear();
    // Lone surrogates: keep their bytes, then let the lenient decoder mark each bad byte.
    Ref raw = Ref::steal(PyUnicode_AsEncodedString(text, "utf-8", "surrogatepass"));
    Ref fixed = raw ? Ref::steal(PyUnicode_DecodeUTF8(PyBytes_AsString(raw.get()), PyBytes_Size(raw.get()), "replace"))
                    : Ref();
    const char* utf8 = fixed ? PyUnicode_AsUTF8AndSize(fixed.get(), &size) : nullptr;
    if (!utf8) return false;
    out.assign(utf8, static_cast<std::size_t>(size));
    return true;
}

std::string str_text(PyObject* object) {
    Ref text = Ref::steal(PyObject_Str(object));
    std::string out;
    if (!text) return unprintable(object);
    if (!exact_str_text(text.get(), out)) return unprintable(text.get());
    return out;
}

int is_datetime(PyObject* object) {
    Ref name = Ref::steal(PyUnicode_FromString("datetime"));
    Ref module = name ? Ref::steal(PyImport_Import(name.get())) : Ref();
    Ref type = module ? Ref::steal(PyObject_GetAttrString(module.get(), "datetime")) : Ref();
    return type ? PyObject_IsInstance(object, type.get()) : -1;
}

bool datetime_to_value(PyObject* datetime, Value& out) {
    Ref micro = Ref::steal(PyObject_GetAttrString(datetime, "microsecond"));
    if (!micro) return false;
    unsigned long us = PyLong_AsUnsignedLong(micro.get());
    if (us == static_cast<unsigned long>(-1) && PyErr_Occurred()) return false;
    if (us > std::numeric_limits<std::uint32_t>::max() / 1000) {
        PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
        return false;
    }
    Ref replace = Ref::steal(PyObject_GetAttrString(datetime, "replace"));
    Ref args = Ref::steal(PyTuple_New(0));
    Ref kwargs = Ref::steal(Py_BuildValue("{s:i}", "microsecond", 0));
    Ref whole = replace && args && kwargs ? Ref::steal(PyObject_Call(replace.get(), args.get(), kwargs.get())) : Ref();
    Ref stamp = whole ? Ref::steal(PyObject_CallMethod(whole.get(), "timestamp", nullptr)) : Ref();
    if (!stamp) return false;
    double t = PyFloat_AsDouble(stamp.get());
    if (t == -1.0 && PyErr_Occurred()) return false;
    std::int64_t secs = 0;
    if (std::isnan(t)) secs = 0;
    else if (t >= 9223372036854775807.0) secs = std::numeric_limits<std::int64_t>::max();
    else if (t <= -9223372036854775808.0) secs = std::numeric_limits<std::int64_t>::min();
    else secs = static_cast<std::int64_t>(t);  // truncates toward zero
    out = Timestamp{static_cast<std::uint32_t>(us * 1000), secs};
    return true;
}

}  // namespace qzpyobjects::conversion
