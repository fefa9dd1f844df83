#pragma once
// Python object -> core Value: decides which Python types the system carries, and how.
// The conversions use the typed family (TypedValue and the typed layouts' readback); typed/
// never includes conversion/, so the dependency runs one way.

#include <cstddef>

#include "qzfastobjects/serialization/value.hpp"
#include "qzpyobjects/glue/dict_walk.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::conversion {

// The deepest nesting depth still converted (the top object is at depth 0).
inline constexpr std::size_t kMaxConvertDepth = 512;

// False with a Python error set; `out` is then unspecified.
bool py_to_value(PyObject* object, std::size_t depth, qzfastobjects::serialization::Value& out);

// The conversion of a list, tuple or dict at `depth` going on from an item (or a dict's
// place) on, its items appended to `items` or `pairs`: for a walk that converted the first
// ones its own way. A list's bound stays the smaller of `start_len` and its length now.
bool list_rest_to_value(PyObject* list, Py_ssize_t from, Py_ssize_t start_len, std::size_t depth,
                        qzfastobjects::serialization::Array& items);
bool tuple_rest_to_value(PyObject* tuple, Py_ssize_t from, std::size_t depth,
                         qzfastobjects::serialization::Array& items);
bool dict_rest_to_value(PyObject* dict, glue::DictPlace& place, std::size_t depth,
                        qzfastobjects::serialization::Map& pairs);

}  // namespace qzpyobjects::conversion
