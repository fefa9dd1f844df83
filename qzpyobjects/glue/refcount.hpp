#pragma once
// Reference counts changed in place. Under the 3.12 limited API every Py_INCREF/Py_DECREF
// is a call into the interpreter, which the decoders and encoders make several times per
// item. Modules built for the stable ABI of 3.9 and older change ob_refcnt directly, so
// every interpreter that loads abi3 modules must keep that working; these do exactly what
// those modules do, and skip immortal objects the way the interpreter itself tells them
// (a negative low half). Only a count that reaches zero goes through the interpreter,
// which frees the object.

#include <cstdint>

#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::glue {

inline bool is_immortal(PyObject* object) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(object->ob_refcnt)) < 0;
}

inline void incref(PyObject* object) {
    if (!is_immortal(object)) ++object->ob_refcnt;
}

inline void decref(PyObject* object) {
    if (is_immortal(object)) return;
    if (object->ob_refcnt > 1) {
        --object->ob_refcnt;
        return;
    }
    Py_DECREF(object);  // the last reference
}

inline void xincref(PyObject* object) {
    if (object) incref(object);
}

inline void xdecref(PyObject* object) {
    if (object) decref(object);
}

}  // namespace qzpyobjects::glue
