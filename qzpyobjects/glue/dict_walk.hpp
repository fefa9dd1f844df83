#pragma once
// The one walk over a dict whose entries are converted one by one. A conversion may run
// Python code that changes the dict; that is an internal fault, with the messages Python's
// own iteration gives, found before any entry past the change is looked at, and as many
// entries visited as the dict held.

#include "qzpyobjects/glue/panic.hpp"
#include "qzpyobjects/glue/python.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::glue {

inline constexpr const char* kDictChangedSize = "dictionary changed size during iteration";
inline constexpr const char* kDictKeysChanged = "dictionary keys changed during iteration";

// Calls take(key, value) on every entry in the dict's own order, both held for the call,
// until one returns false (a Python error set): then false.
template <class Take>
bool walk_dict(PyObject* dict, Take&& take) {
    const Py_ssize_t size = PyDict_Size(dict);
    Py_ssize_t position = 0, fetched = 0;
    PyObject *key = nullptr, *value = nullptr;
    for (;;) {
        if (PyDict_Size(dict) != size) panic(kDictChangedSize);
        if (!PyDict_Next(dict, &position, &key, &value)) break;
        if (++fetched > size) panic(kDictKeysChanged);
        const Ref held_key = Ref::borrow(key), held_value = Ref::borrow(value);
        if (!take(held_key.get(), held_value.get())) return false;
    }
    // Keys swapped for others can also leave entries unvisited (a resize compacts them).
    if (fetched != size) panic(kDictKeysChanged);
    return true;
}

}  // namespace qzpyobjects::glue
