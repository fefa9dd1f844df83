#pragma once
// Lets py_to_value recognise a TypedValue without depending on its class family.

#include "qzfastobjects/serialization/value.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::conversion {

// The Value a TypedValue holds, or nullptr when `object` is not one.
const qzfastobjects::serialization::Value* typed_value_contents(PyObject* object);

}  // namespace qzpyobjects::conversion
