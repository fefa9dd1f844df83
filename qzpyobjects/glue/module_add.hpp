#pragma once
// Adding names to the module: every added name is also appended to __all__.

#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::glue {

// Appends `name` to __all__, then sets the attribute (ModuleAdd).
bool module_add(PyObject* module, const char* name, PyObject* value);
// Creates the function object of a static record and adds it under its own __name__.
bool module_add_function(PyObject* module, PyMethodDef* record);

}  // namespace qzpyobjects::glue
