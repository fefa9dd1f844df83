#pragma once
// How faults of the typed layouts reach Python: always ValueError, prefixed so that a
// caller can tell them from the MessagePack codec's own errors.

#include <string_view>

#include "qzfastobjects/serialization/errors.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::typed {

// ValueError "typed wire error: " + the error's debug form; always returns nullptr.
PyObject* typed_wire_error_to_value_error(const qzfastobjects::serialization::WireError& error);

// ValueError "typed wire error: \"<reason>\"" for damage the readers leave to the binding
// (a missing item, text that is not UTF-8); always returns nullptr.
PyObject* raise_typed_item_error(std::string_view reason);

}  // namespace qzpyobjects::typed
