#pragma once
// The scalar conversions of py_to_value that need Python calls: big integers, text of str
// subclasses and lone surrogates, datetimes.

#include <string>

#include "qzfastobjects/serialization/value.hpp"
#include "qzfastobjects/common/bytes.hpp"
#include "qzpyobjects/glue/python.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::conversion {

// An int outside 64 bits: minimal big-endian two's complement via to_bytes (with the length
// from bit_length, or for an exact int from its nearest double). `minimal` lies in `holder`.
bool big_int_bytes(PyObject* number, glue::Ref& holder, qzfastobjects::common::ByteSpan& minimal);
bool big_int_to_value(PyObject* number, qzfastobjects::serialization::Value& out);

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
