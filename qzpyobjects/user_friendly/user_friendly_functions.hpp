#pragma once
// user_friendly_encode and user_friendly_decode: the user-friendly text codec for Python.

#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::user_friendly {

extern PyMethodDef user_friendly_encode_function;
extern PyMethodDef user_friendly_decode_function;

}  // namespace qzpyobjects::user_friendly
