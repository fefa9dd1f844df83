#include "qzpyobjects/glue/entry.hpp"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace qzpyobjects::glue {
namespace {

thread_local int t_depth = 0;

std::mutex g_pending_mutex;
std::vector<PyObject*> g_pending;
std::atomic<bool> g_has_pending{false};  // keeps the common entry free of the lock

void drain_pending() {
    if (!g_has_pending.load(std::memory_order_acquire)) return;
    std::vector<PyObject*> pending;
    {
        std::lock_guard lock(g_pending_mutex);
        if (g_pending.empty()) return;
        pending.swap(g_pending);
        g_has_pending.store(false, std::memory_order_release);
    }
    for (PyObject* object : pending) Py_DECREF(object);
}

}  // namespace

void release_without_gil(PyObject* object) {
    if (!object) return;
    if (inside_module()) {
        Py_DECREF(object);
        return;
    }
    std::lock_guard lock(g_pending_mutex);
    g_pending.push_back(object);
    g_has_pending.store(true, std::memory_order_release);
}

bool inside_module() { return t_depth > 0; }

EntryScope::EntryScope() {
    ++t_depth;
    drain_pending();
}

EntryScope::~EntryScope() { --t_depth; }

}  // namespace qzpyobjects::glue
