#include "qzpyobjects/glue/errors.hpp"

#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::glue {

PyObject* raise_value_error(std::string_view text) {
    Ref message = Ref::steal(new_str(text));
    if (message) PyErr_SetObject(PyExc_ValueError, message.get());
    return nullptr;
}

}  // namespace qzpyobjects::glue
