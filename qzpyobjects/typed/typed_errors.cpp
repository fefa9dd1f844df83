/*
 * Builds the ValueError text for typed-layout failures, either from a WireError's debug form or
 * from a quoted reason string.
 */
#include "qzpyobjects/typed/typed_errors.hpp"

#include <string>

#include "qzpyobjects/glue/errors.hpp"

namespace qzpyobjects::typed {
using glue::raise_value_error;

PyObject* typed_wire_error_to_value_error(const qzfastobjects::serialization::WireError& error) {
    return raise_value_error("typed wire error: " + error.debug());
}

PyObject* raise_typed_item_error(std::string_view reason) {
    return raise_value_error("typed wire error: \"" + std::string(reason) + "\"");
}

}  // namespace qzpyobjects::typed
