#include "qzpyobjects/conversion/interpreter_caches.hpp"

namespace qzpyobjects::conversion {
namespace {

InterpreterCaches caches;
PyInterpreterState* owner = nullptr;
bool exit_hook_set = false;

// After the owner interpreter is finalized its objects are gone, and a new interpreter may
// even reuse its address: the caches must not outlive it.
void forget_owner() {
    caches.texts.forget();
    caches.keys.forget();
    caches.scalars.forget();
    owner = nullptr;
    exit_hook_set = false;
}

}  // namespace

InterpreterCaches* interpreter_caches() {
    PyInterpreterState* current = PyInterpreterState_Get();
    if (owner == current) return &caches;
    if (owner != nullptr) return nullptr;
    if (!exit_hook_set && Py_AtExit(forget_owner) != 0) return nullptr;
    exit_hook_set = true;
    owner = current;
    return &caches;
}

void release_interpreter_caches() {
    if (owner != PyInterpreterState_Get()) return;
    caches.texts.clear();
    caches.keys.clear();
    caches.scalars.clear();
    owner = nullptr;
}

}  // namespace qzpyobjects::conversion
