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

// Where a walk over a dict stands: its size when the walk began, the next position for
// PyDict_Next and the entries fetched so far. A walk that another began on borrowed entries
// (the direct encoder's) goes on from where that one stopped.
struct DictPlace {
    Py_ssize_t size = 0;
    Py_ssize_t position = 0;
    Py_ssize_t fetched = 0;
};

// Calls take(key, value) on every entry from `place` on, in the dict's own order, both held
// for the call, until one returns false (a Python error set): then false.
template <class Take>
bool walk_dict_from(PyObject* dict, DictPlace& place, Take&& take) {
    PyObject *key = nullptr, *value = nullptr;
    for (;;) {
        if (PyDict_Size(dict) != place.size) panic(kDictChangedSize);
        if (!PyDict_Next(dict, &place.position, &key, &value)) break;
        if (++place.fetched > place.size) panic(kDictKeysChanged);
        const Ref held_key = Ref::borrow(key), held_value = Ref::borrow(value);
        if (!take(held_key.get(), held_value.get())) return false;
    }
    // Keys swapped for others can also leave entries unvisited (a resize compacts them).
    if (place.fetched != place.size) panic(kDictKeysChanged);
    return true;
}

// walk_dict_from the dict's first entry.
template <class Take>
bool walk_dict(PyObject* dict, Take&& take) {
    DictPlace place{PyDict_Size(dict)};
    return walk_dict_from(dict, place, take);
}

}  // namespace qzpyobjects::glue
