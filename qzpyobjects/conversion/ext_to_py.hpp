#pragma once
// Extension values with a Python form: fdmap maps (30) and the typed layouts (31..34).

#include "qzfastobjects/serialization/value.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::conversion {

enum class MapRule { LastWins, FirstWins };

// The Python object of an extension value, by the map rule of the caller.
PyObject* ext_to_py(const qzfastobjects::serialization::Ext& ext, MapRule rule);

}  // namespace qzpyobjects::conversion
