#include "qzpyobjects/conversion/py_scalars.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "qzfastobjects/serialization/civil_time.hpp"
#include "qzpyobjects/conversion/datetime_state.hpp"
#include "qzpyobjects/conversion/scalar_calls.hpp"
#include "qzpyobjects/conversion/str_utf8.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::conversion {

using glue::Ref;
using qzfastobjects::common::ByteSpan;
using qzfastobjects::common::Bytes;
using qzfastobjects::serialization::BigInt;
using qzfastobjects::serialization::Timestamp;
using qzfastobjects::serialization::Value;

namespace {

// Without redundant sign bytes, so equal numbers always travel as the same bytes.
ByteSpan strip_sign_bytes(ByteSpan bytes) {
    std::size_t start = 0;
    while (bytes.size() - start >= 2 &&
           ((bytes[start] == 0x00 && bytes[start + 1] < 0x80) || (bytes[start] == 0xFF && bytes[start + 1] >= 0x80)))
        ++start;
    return bytes.subspan(start);
}

// The minimal bytes of what to_bytes returned (bytes or bytearray), held by `object`.
bool bytes_like_contents(PyObject* object, ByteSpan& out) {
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
    out = strip_sign_bytes({reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size)});
    return true;
}

// An exact int's nearest double, or infinity when it is beyond a double: its exponent is
// the int's bit_length or one more (the double never lies below the top bit), and an int
// whose double is above 2^64 cannot fit 64 bits. Both spare a call or an error per number.
double nearest_double(PyObject* number) {
    const double nearest = PyLong_AsDouble(number);
    if (nearest == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        return HUGE_VAL;
    }
    return nearest;
}

// to_bytes(bits // 8 + 1, 'big', signed=True) in one call; `bits` 0 asks bit_length first.
bool int_to_bytes(PyObject* number, std::size_t bits, ScalarCalls& calls, Ref& holder, ByteSpan& minimal) {
    if (!calls.load_ints()) return false;
    if (bits == 0) {
        Ref counted = Ref::steal(PyObject_CallMethod(number, "bit_length", nullptr));
        if (!counted) return false;
        bits = PyLong_AsSize_t(counted.get());
        if (bits == static_cast<std::size_t>(-1) && PyErr_Occurred()) return false;
    }
    Ref length = Ref::steal(PyLong_FromSize_t(bits / 8 + 1));
    PyObject* args[] = {number, length.get(), calls.big(), Py_True};
    holder = length ? Ref::steal(PyObject_VectorcallMethod(calls.to_bytes_name(), args, 3, calls.signed_name()))
                    : Ref();
    return holder && bytes_like_contents(holder.get(), minimal);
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

// An exact datetime in timezone.utc, read from the state that __reduce__ gives (its packed
// fields, then its zone): the whole seconds counted in integers, as timestamp() counts them
// for UTC. 1 converted, 0 not such a datetime, -1 error.
int utc_datetime_to_value(PyObject* datetime, Value& out) {
    ScalarCallsLease calls;
    if (!calls->load_datetime()) return -1;
    if (Py_TYPE(datetime) != reinterpret_cast<PyTypeObject*>(calls->datetime_type())) return 0;
    Ref reduced = Ref::steal(PyObject_VectorcallMethod(calls->reduce_name(), &datetime, 1, nullptr));
    if (!reduced) return -1;
    PyObject* state = PyTuple_Check(reduced.get()) && PyTuple_Size(reduced.get()) == 2
                          ? PyTuple_GetItem(reduced.get(), 1) : nullptr;
    if (!state || !PyTuple_Check(state) || PyTuple_Size(state) != 2 || PyTuple_GetItem(state, 1) != calls->utc())
        return 0;
    PyObject* packed = PyTuple_GetItem(state, 0);
    if (!PyBytes_Check(packed) || PyBytes_Size(packed) != static_cast<Py_ssize_t>(kDatetimeStateSize)) return 0;
    const auto t = unpack_datetime_state(reinterpret_cast<const std::uint8_t*>(PyBytes_AsString(packed)));
    const std::int64_t secs =
        qzfastobjects::serialization::seconds_from_civil(t.year, t.month, t.day, t.hour, t.minute, t.second);
    out = Timestamp{t.microsecond * 1000, secs};
    return 1;
}

}  // namespace

// Where unsigned long has 64 bits, its conversion reads the digits directly; the long
// long one goes through a byte array.
bool unsigned_64(PyObject* number, std::uint64_t& out) {
    const std::uint64_t value = sizeof(unsigned long) == sizeof(std::uint64_t) ? PyLong_AsUnsignedLong(number)
                                                                               : PyLong_AsUnsignedLongLong(number);
    if (value == std::numeric_limits<std::uint64_t>::max() && PyErr_Occurred()) {
        PyErr_Clear();
        return false;
    }
    out = value;
    return true;
}

WideInt wide_int(PyObject* number, int overflow, WideIntForm& out, ScalarCalls* known) {
    const bool exact = Py_TYPE(number) == &PyLong_Type;  // its methods cannot be overridden
    const double nearest = exact ? nearest_double(number) : 0.0;
    if (overflow > 0 && (!exact || nearest <= 0x1p64) && unsigned_64(number, out.unsigned_value))
        return WideInt::Unsigned;
    int exponent = 0;
    if (exact && std::isfinite(nearest)) std::frexp(nearest, &exponent);
    ScalarCallsLease calls(known);
    const bool made = int_to_bytes(number, static_cast<std::size_t>(exponent), *calls, out.holder, out.minimal);
    return made ? WideInt::Big : WideInt::Failed;
}

bool exact_str_text(PyObject* text, std::string& out) {
    Py_ssize_t size = 0;
    if (StrUtf8 utf8; utf8.read(text)) {
        out.assign(utf8.data(), static_cast<std::size_t>(utf8.size()));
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
    ScalarCallsLease calls;
    if (!calls->load_datetime()) return -1;
    if (Py_TYPE(object) == reinterpret_cast<PyTypeObject*>(calls->datetime_type())) return 1;
    return PyObject_IsInstance(object, calls->datetime_type());
}

bool datetime_to_value(PyObject* datetime, Value& out) {
    if (int taken = utc_datetime_to_value(datetime, out)) return taken > 0;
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
