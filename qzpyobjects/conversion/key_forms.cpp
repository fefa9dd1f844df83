/*
 * Releases every remembered key's reference and empties its slot, so later finds miss.
 */
#include "qzpyobjects/conversion/key_forms.hpp"

#include <utility>

namespace qzpyobjects::conversion {

void KeyForms::clear() {
    for (PyObject*& key : keys_) glue::xdecref(std::exchange(key, nullptr));
}

}  // namespace qzpyobjects::conversion
