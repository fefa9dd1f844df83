#pragma once
// The list arguments of the typed functions: a list (or subclass), read by index so that
// an item conversion that shrinks the list ends the walk instead of reading past it.

#include "qzpyobjects/glue/inert.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/python.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::typed {

struct ListArg {
    PyObject* list = nullptr;  // borrowed from the call's arguments
};

// Found by glue::arg through argument-dependent lookup.
inline bool convert(PyObject* object, ListArg& out) {
    if (!PyList_Check(object)) {
        glue::set_downcast_error(object, "list");
        return false;
    }
    out.list = object;
    return true;
}

// Calls `visit(item)` for items 0 up to the smaller of the length at the start and the
// current length; stops at the first false. Any other item is held while visited: its
// conversion may run code that removes it from the list.
template <class Visit>
bool for_each_list_item(PyObject* list, Visit&& visit) {
    const Py_ssize_t start_length = PyList_Size(list);
    for (Py_ssize_t i = 0; i < start_length && i < PyList_Size(list); ++i) {
        PyObject* item = PyList_GetItem(list, i);
        if (!item) return false;
        if (glue::is_inert(item)) {
            if (!visit(item)) return false;
        } else {
            glue::Ref hold = glue::Ref::borrow(item);
            if (!visit(item)) return false;
        }
    }
    return true;
}

}  // namespace qzpyobjects::typed
