/*
 * Sets a Python exception for a core ZvisError and always returns null, so callers can return its
 * result directly. NoRange gives KeyError carrying the type code, and OutOfRange gives
 * OverflowError carrying the message. The other three kinds give a plain Exception carrying the
 * message.
 */
#include "qzpyobjects/zvis/zvis_error_py.hpp"

#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::zvis {

using glue::Ref;
using qzfastobjects::zvis::ZvisError;

PyObject* zvis_error_to_pyerr(const ZvisError& error) {
    PyObject* type = PyExc_Exception;
    Ref argument;
    switch (error.kind()) {
        case ZvisError::Kind::NoRange:
            // The type code itself is the missing key, as a dict lookup would report it.
            type = PyExc_KeyError;
            argument = Ref::steal(PyLong_FromLongLong(error.object_type()));
            break;
        case ZvisError::Kind::OutOfRange:
            type = PyExc_OverflowError;
            argument = Ref::steal(glue::new_str(error.message()));
            break;
        case ZvisError::Kind::UnnamedType:
        case ZvisError::Kind::NoObjectId:
        case ZvisError::Kind::InvalidObjectId:
            argument = Ref::steal(glue::new_str(error.message()));
            break;
    }
    // If building the argument failed, that failure's own error stays set instead.
    if (argument) PyErr_SetObject(type, argument.get());
    return nullptr;
}

}  // namespace qzpyobjects::zvis
