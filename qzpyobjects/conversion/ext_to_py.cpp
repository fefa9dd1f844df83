#include "qzpyobjects/conversion/ext_to_py.hpp"

namespace qzpyobjects::conversion {

PyObject* ext_to_py(const qzfastobjects::serialization::Ext&, MapRule) {
    PyErr_SetString(PyExc_NotImplementedError, "msgpack ExtType payload not yet supported by qzpyobjects");
    return nullptr;
}

}  // namespace qzpyobjects::conversion
