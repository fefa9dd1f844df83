#pragma once
// Python object -> core Value: decides which Python types the system carries, and how.
// The conversions use the typed family (TypedValue and the typed layouts' readback); typed/
// never includes conversion/, so the dependency runs one way.

#include <cstddef>

#include "qzfastobjects/serialization/value.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::conversion {

// The deepest nesting depth still converted (the top object is at depth 0).
inline constexpr std::size_t kMaxConvertDepth = 512;

// False with a Python error set; `out` is then unspecified.
bool py_to_value(PyObject* object, std::size_t depth, qzfastobjects::serialization::Value& out);

}  // namespace qzpyobjects::conversion
