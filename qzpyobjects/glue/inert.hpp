#pragma once
// Which objects can be read without running Python code. A borrowed reference to one of
// them stays valid through its conversion; anything else may run code that drops it from
// the container it was borrowed from, so it must be held meanwhile.

#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::glue {

inline bool is_inert(PyTypeObject* type) {
    return type == &PyLong_Type || type == &PyUnicode_Type || type == &PyFloat_Type || type == &PyBytes_Type ||
           type == &PyBool_Type || type == Py_TYPE(Py_None);
}

inline bool is_inert(PyObject* object) { return is_inert(Py_TYPE(object)); }

}  // namespace qzpyobjects::glue
