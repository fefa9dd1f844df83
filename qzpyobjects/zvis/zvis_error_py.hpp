#pragma once
// Identity errors as Python exceptions: a type without an id range is KeyError(type code), a
// zvisid past 64 bits is OverflowError, and every other refusal is a plain Exception with
// the error's text.

#include "qzfastobjects/zvis/zvis_error.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::zvis {

// Sets the exception for `error`; always returns nullptr.
PyObject* zvis_error_to_pyerr(const qzfastobjects::zvis::ZvisError& error);

}  // namespace qzpyobjects::zvis
