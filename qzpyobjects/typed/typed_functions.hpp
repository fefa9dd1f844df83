#pragma once
// num_array, var_array, typed_map and u256: Python lists -> finished typed wire values.

#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::typed {

extern PyMethodDef num_array_function;
extern PyMethodDef var_array_function;
extern PyMethodDef typed_map_function;
extern PyMethodDef u256_function;

}  // namespace qzpyobjects::typed
