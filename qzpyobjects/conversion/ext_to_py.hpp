#pragma once
// Extension values with a Python form of their own: the typed layouts (31..34). Every other
// code but fdmap (30, handled with the maps) has none.

#include "qzfastobjects/serialization/value.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::conversion {

PyObject* ext_to_py(const qzfastobjects::serialization::Ext& ext);

}  // namespace qzpyobjects::conversion
