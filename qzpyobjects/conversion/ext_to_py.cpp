/*
 * Gives a MessagePack extension value its Python object through the typed layouts; any code they
 * do not take raises NotImplementedError and answers null.
 */
#include "qzpyobjects/conversion/ext_to_py.hpp"

#include "qzpyobjects/typed/typed_ext_to_py.hpp"

namespace qzpyobjects::conversion {

PyObject* ext_to_py(std::uint8_t code, qzfastobjects::common::ByteSpan payload) {
    if (std::optional<PyObject*> typed = typed::typed_ext_to_py(code, payload)) return *typed;
    PyErr_SetString(PyExc_NotImplementedError, "msgpack ExtType payload not yet supported by qzpyobjects");
    return nullptr;
}

}  // namespace qzpyobjects::conversion
