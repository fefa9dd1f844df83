#pragma once
// Extension values with a Python form of their own: the typed layouts (31..34). Every other
// code but fdmap (30, handled with the maps) has none.

#include <cstdint>

#include "qzfastobjects/common/bytes.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::conversion {

PyObject* ext_to_py(std::uint8_t code, qzfastobjects::common::ByteSpan payload);

}  // namespace qzpyobjects::conversion
