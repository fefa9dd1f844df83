#pragma once
// The call discipline every hook of the module goes through: thread bookkeeping, the queue
// of references dropped without the interpreter lock, and the fault trap that keeps C++
// exceptions from ever crossing into CPython.

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "qzpyobjects/glue/panic.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::glue {

// Releases a reference from code that may run without the interpreter lock: dropped at once
// when this thread holds the lock, otherwise queued and dropped at the next entry into the
// module (by whichever thread makes it).
void release_without_gil(PyObject* object);

// Whether this thread holds the interpreter lock, as the module's own bookkeeping knows it
// (the limited API has no PyGILState_Check): inside a call into the module and not inside a
// WithoutGil scope of that call.
bool holds_gil();

// One call into the module: marks the thread as holding the lock for its duration and drops
// the references queued since the last entry.
class EntryScope {
public:
    EntryScope();
    ~EntryScope();
    EntryScope(const EntryScope&) = delete;
    EntryScope& operator=(const EntryScope&) = delete;

private:
    bool held_before_;
};

// The module's only way to let the interpreter lock go, around work that touches no Python
// object (reading a file, heavy_work.hpp). Inside it no Python API may be called; a reference let go of
// meanwhile goes through release_without_gil, which queues it. Made only inside an entry.
class WithoutGil {
public:
    WithoutGil();
    ~WithoutGil();
    WithoutGil(const WithoutGil&) = delete;
    WithoutGil& operator=(const WithoutGil&) = delete;

private:
    bool held_before_;
    PyThreadState* state_;
};

// Runs `body` under the fault trap; `failure` is the hook's failure value (NULL, -1).
template <class R, class Body>
R guarded(R failure, Body&& body) noexcept {
    EntryScope scope;
    try {
        return body();
    } catch (const Panic& fault) {
        raise_panic(fault.message);
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::logic_error& fault) {
        // A core invariant broken: a bug, reported with the core's own words.
        raise_panic(fault.what());
    } catch (...) {
        raise_panic("unexpected native exception");
    }
    return failure;
}

// Deallocation cannot report an error: a fault there ends the process.
template <class Body>
void guarded_dealloc(Body&& body) noexcept {
    EntryScope scope;
    try {
        body();
    } catch (const Panic& fault) {
        std::fprintf(stderr, "internal fault during deallocation: %s\n", fault.message.c_str());
        std::abort();
    } catch (...) {
        std::fprintf(stderr, "internal fault during deallocation\n");
        std::abort();
    }
}

// Entry adapters: wrap a body written in the plain CPython convention (NULL or -1 with the
// error set) into the hook the interpreter calls. Classes and the module reach them through
// the typed builders of members.hpp.
template <PyObject* (*Body)(PyObject*)>
PyObject* unary_entry(PyObject* self) {
    return guarded<PyObject*>(nullptr, [&] { return Body(self); });
}

template <PyObject* (*Body)(PyObject*, PyObject*)>
PyObject* binary_entry(PyObject* self, PyObject* other) {
    return guarded<PyObject*>(nullptr, [&] { return Body(self, other); });
}

template <PyObject* (*Body)(PyObject*, PyObject*, int)>
PyObject* richcompare_entry(PyObject* self, PyObject* other, int op) {
    return guarded<PyObject*>(nullptr, [&] { return Body(self, other, op); });
}

template <int (*Body)(PyObject*)>
int inquiry_entry(PyObject* self) {
    return guarded<int>(-1, [&] { return Body(self); });
}

template <Py_ssize_t (*Body)(PyObject*)>
Py_ssize_t len_entry(PyObject* self) {
    return guarded<Py_ssize_t>(-1, [&] { return Body(self); });
}

template <int (*Body)(PyObject*, PyObject*)>
int contains_entry(PyObject* self, PyObject* item) {
    return guarded<int>(-1, [&] { return Body(self, item); });
}

template <int (*Body)(PyObject*, PyObject*, PyObject*)>
int ass_subscript_entry(PyObject* self, PyObject* key, PyObject* value) {
    return guarded<int>(-1, [&] { return Body(self, key, value); });
}

template <PyObject* (*Body)(PyObject*)>
PyObject* getter_entry(PyObject* self, void*) {
    return guarded<PyObject*>(nullptr, [&] { return Body(self); });
}

template <int (*Body)(PyObject*, PyObject*)>
int setter_entry(PyObject* self, PyObject* value, void*) {
    return guarded<int>(-1, [&] {
        if (!value) {
            PyErr_SetString(PyExc_AttributeError, "property has no deleter");
            return -1;
        }
        return Body(self, value);
    });
}

}  // namespace qzpyobjects::glue
