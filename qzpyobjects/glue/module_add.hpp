#pragma once
// Adding names to the module: every added name is also appended to __all__. The module
// adds its items from one table, one row per name, in the order of __all__.

#include <algorithm>
#include <cstddef>
#include <span>

#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::glue {

// Appends `name` to __all__, then sets the attribute.
bool module_add(PyObject* module, const char* name, PyObject* value);
// Creates the function object of a static record and adds it under its own __name__.
bool module_add_function(PyObject* module, PyMethodDef* record);
// A new int under `name`.
bool module_add_int(PyObject* module, const char* name, long value);

// One row of the module's table: adds exactly one name.
struct ModuleItem {
    bool (*add)(PyObject* module) = nullptr;
};

// Adds the rows in order, stopping at the first error.
bool add_module_items(PyObject* module, std::span<const ModuleItem> items);

// A text usable as a template argument: the name of a constant row.
template <std::size_t N>
struct FixedName {
    char text[N];
    constexpr FixedName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

template <class Class>
bool add_class(PyObject* module);  // class_glue.hpp

template <PyMethodDef& Record>
bool add_function(PyObject* module) {
    return module_add_function(module, &Record);
}

template <FixedName Name, long Value>
bool add_int(PyObject* module) {
    return module_add_int(module, Name.text, Value);
}

// The rows.
template <class Class>
constexpr ModuleItem class_item() { return {&add_class<Class>}; }
template <PyMethodDef& Record>
constexpr ModuleItem function_item() { return {&add_function<Record>}; }
template <FixedName Name, long Value>
constexpr ModuleItem int_item() { return {&add_int<Name, Value>}; }
// Any other single name (an exception type, say): `add` adds it through module_add.
constexpr ModuleItem item(bool (*add)(PyObject* module)) { return {add}; }

}  // namespace qzpyobjects::glue
