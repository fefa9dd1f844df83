#pragma once
// Core Value -> new Python object. No depth limit: every Value reaching here was built by
// a depth-limited decoder or converter.

#include <cstddef>

#include "qzfastobjects/serialization/value.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::conversion {

// Maps become dicts where a later duplicate key replaces an earlier one.
PyObject* value_to_py(const qzfastobjects::serialization::Value& value);

// value_to_py for a value found inside `open_containers` non-empty containers of a larger
// document, so the bound on nesting counts them too.
PyObject* value_to_py_within(const qzfastobjects::serialization::Value& value, std::size_t open_containers);

// The cookie flavour: the first of equal keys wins (later values are not even converted),
// and embedded fdmap maps are read by the same rule.
PyObject* cookie_value_to_py(const qzfastobjects::serialization::Value& value);

}  // namespace qzpyobjects::conversion
