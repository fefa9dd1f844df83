#pragma once
// _core_tables(): the core's vocabulary for the framework's Python layer, in one new dict.

#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::tables {

extern PyMethodDef core_tables_function;

}  // namespace qzpyobjects::tables
