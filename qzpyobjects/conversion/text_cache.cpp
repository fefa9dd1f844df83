#include "qzpyobjects/conversion/text_cache.hpp"

namespace qzpyobjects::conversion {
namespace {

TextCache shared_cache;
PyInterpreterState* cache_owner = nullptr;
bool exit_hook_set = false;

// After the owner interpreter is finalized its objects are gone, and a new interpreter may
// even reuse its address: the cache must not outlive it.
void forget_owner() {
    shared_cache.forget();
    cache_owner = nullptr;
    exit_hook_set = false;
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
    if (cache_owner != nullptr) return nullptr;
    if (!exit_hook_set && Py_AtExit(forget_owner) != 0) return nullptr;
    exit_hook_set = true;
    cache_owner = current;
    return &shared_cache;
}

void release_shared_text_cache() {
    if (cache_owner != PyInterpreterState_Get()) return;
    shared_cache.clear();
    cache_owner = nullptr;  // the next interpreter to decode takes it
}

}  // namespace qzpyobjects::conversion
