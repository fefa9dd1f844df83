#pragma once
// m1_fast_decrypt and m1_fast_encrypt: the m1 cipher for Python.

#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::m1 {

extern PyMethodDef m1_fast_decrypt_function;
extern PyMethodDef m1_fast_encrypt_function;

}  // namespace qzpyobjects::m1
