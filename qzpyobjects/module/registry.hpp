#pragma once
// The registration steps of each class family, called in a fixed order by module_init.

#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects {

bool add_zvis_object_class(PyObject* module);
bool add_command_object_class(PyObject* module);
bool register_codec_functions(PyObject* module);
bool register_msgpack_functions(PyObject* module);
bool register_typed_functions(PyObject* module);

}  // namespace qzpyobjects
