#pragma once
// Query values between Python objects and ParamValue. Texts that the URL keeps as a literal
// display (a container, an integer past 64 bits) are read back by Python's own
// ast.literal_eval, so what Python wrote is what Python reads.

#include <optional>

#include "qzfastobjects/url/param_value.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::url {

// None, bool, int (a Literal past 64 bits), float, any other non-str object as the Literal of
// its repr, then str. Empty with a Python error set when a conversion fails.
std::optional<qzfastobjects::url::ParamValue> py_to_param_value(PyObject* object);

// A new Python object; a Literal that ast.literal_eval refuses reads as its text.
PyObject* param_value_to_py(const qzfastobjects::url::ParamValue& value);

}  // namespace qzpyobjects::url
