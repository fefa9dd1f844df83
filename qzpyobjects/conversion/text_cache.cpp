#include "qzpyobjects/conversion/text_cache.hpp"

namespace qzpyobjects::conversion {
namespace {

TextCache shared_cache;
PyInterpreterState* cache_owner = nullptr;

// After the owner interpreter is finalized its objects are gone, and a new interpreter may
// even reuse its address: the cache must not outlive it.
void forget_owner() {
    shared_cache.forget();
    cache_owner = nullptr;
}

}  // namespace

void TextCache::clear() {
    for (Slot& slot : slots_) {
        PyObject* text = slot.text;
        slot = Slot{};
        Py_XDECREF(text);
    }
}

TextCache* shared_text_cache() {
    PyInterpreterState* current = PyInterpreterState_Get();
    if (cache_owner == current) return &shared_cache;
    if (cache_owner != nullptr || Py_AtExit(forget_owner) != 0) return nullptr;
    cache_owner = current;
    return &shared_cache;
}

void release_shared_text_cache() {
    if (cache_owner != PyInterpreterState_Get()) return;
    shared_cache.clear();
}

}  // namespace qzpyobjects::conversion
