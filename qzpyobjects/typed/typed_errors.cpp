#include "qzpyobjects/typed/typed_errors.hpp"

#include <string>

#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::typed {
namespace {

PyObject* raise_value_error(const std::string& text) {
    glue::Ref message = glue::Ref::steal(glue::new_str(text));
    if (message) PyErr_SetObject(PyExc_ValueError, message.get());
    return nullptr;
}

}  // namespace

PyObject* typed_wire_error_to_value_error(const qzfastobjects::serialization::WireError& error) {
    return raise_value_error("typed wire error: " + error.debug());
}

PyObject* raise_typed_item_error(std::string_view reason) {
    return raise_value_error("typed wire error: \"" + std::string(reason) + "\"");
}

}  // namespace qzpyobjects::typed
