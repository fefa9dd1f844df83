/*
 * Releases every cached str, emptying each slot before dropping its reference.
 */
#include "qzpyobjects/conversion/text_cache.hpp"

namespace qzpyobjects::conversion {

void TextCache::clear() {
    for (Slot& slot : slots_) {
        PyObject* text = slot.text;
        slot = Slot{};
        glue::xdecref(text);
    }
}

}  // namespace qzpyobjects::conversion
