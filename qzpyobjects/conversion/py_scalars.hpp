#pragma once
// The scalar conversions of py_to_value that need Python calls: big integers, text of str
// subclasses and lone surrogates, datetimes.

#include <cstdint>
#include <string>

#include "qzfastobjects/serialization/value.hpp"
#include "qzfastobjects/common/bytes.hpp"
#include "qzpyobjects/conversion/scalar_calls.hpp"
#include "qzpyobjects/glue/python.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::conversion {

// An int outside the signed 64 bits (`overflow` as PyLong_AsLongLongAndOverflow gave it):
// 2^63 to 2^64 - 1 as unsigned, else the minimal big-endian two's complement that
// to_bytes gives (its length from bit_length, or for an exact int from its nearest double).
// Failed leaves the Python error set. `known`, when given, are the interpreter's ScalarCalls.
enum class WideInt { Unsigned, Big, Failed };
struct WideIntForm {
    std::uint64_t unsigned_value = 0;
    glue::Ref holder;                         // holds the bytes of a big one
    qzfastobjects::common::ByteSpan minimal;  // in holder
};
WideInt wide_int(PyObject* number, int overflow, WideIntForm& out, ScalarCalls* known = nullptr);

// An int as an unsigned 64-bit number, as PyLong_AsUnsignedLongLong reads it; false (its
// error discarded) when it does not fit.
bool unsigned_64(PyObject* number, std::uint64_t& out);

// The UTF-8 of str(object); lone surrogates become U+FFFD (three per surrogate). A str()
// that raises is reported as unraisable and replaced by "<unprintable T object>".
std::string str_text(PyObject* object);
// Same for an exact str (no __str__ call).
bool exact_str_text(PyObject* text, std::string& out);

// A datetime as whole seconds (truncated, saturated) plus microseconds as nanoseconds; an
// exact datetime in UTC is read without the replace()/timestamp() calls, to the same result.
bool datetime_to_value(PyObject* datetime, qzfastobjects::serialization::Value& out);

// isinstance(object, datetime.datetime); -1 on error.
int is_datetime(PyObject* object);

}  // namespace qzpyobjects::conversion
