#include "qzpyobjects/glue/entry.hpp"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace qzpyobjects::glue {
namespace {

// Set by every entry, cleared by WithoutGil; each scope restores what it found, so a call
// that re-enters the module from inside a WithoutGil scope (a callback that took the lock
// back) leaves the flag cleared again when it returns.
thread_local bool t_holds_gil = false;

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
    if (holds_gil()) {
        Py_DECREF(object);
        return;
    }
    std::lock_guard lock(g_pending_mutex);
    g_pending.push_back(object);
    g_has_pending.store(true, std::memory_order_release);
}

bool holds_gil() { return t_holds_gil; }

EntryScope::EntryScope() : held_before_(std::exchange(t_holds_gil, true)) { drain_pending(); }

EntryScope::~EntryScope() { t_holds_gil = held_before_; }

WithoutGil::WithoutGil() : held_before_(std::exchange(t_holds_gil, false)), state_(PyEval_SaveThread()) {}

WithoutGil::~WithoutGil() {
    PyEval_RestoreThread(state_);
    t_holds_gil = held_before_;
}

}  // namespace qzpyobjects::glue
