#include "qzpyobjects/conversion/ext_to_py.hpp"

#include "qzpyobjects/typed/typed_ext_to_py.hpp"

namespace qzpyobjects::conversion {

PyObject* ext_to_py(const qzfastobjects::serialization::Ext& ext) {
    if (std::optional<PyObject*> typed = typed::typed_ext_to_py(ext.code, ext.payload)) return *typed;
    PyErr_SetString(PyExc_NotImplementedError, "msgpack ExtType payload not yet supported by qzpyobjects");
    return nullptr;
}

}  // namespace qzpyobjects::conversion
