#include "qzpyobjects/conversion/typed_value_hook.hpp"

namespace qzpyobjects::conversion {

// Until the typed-value family exists there is nothing to recognise.
const qzfastobjects::serialization::Value* typed_value_contents(PyObject*) { return nullptr; }

}  // namespace qzpyobjects::conversion
