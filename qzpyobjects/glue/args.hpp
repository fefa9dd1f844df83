#pragma once
// Binding call arguments to parameters, with the module's own message templates. Every
// parameter of this module is positional-or-keyword.

#include <array>
#include <cstddef>
#include <initializer_list>

#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::glue {

struct Param {
    const char* name;
    bool has_default = false;
    bool none_is_absent = false;  // a default of None: an explicit None counts as absent
};

struct Signature {
    const char* display;  // "msgpack_decode()" or "QZRequest.__new__()"
    const Param* params;
    std::size_t count;
};

// The bound arguments: borrowed references, nullptr for a parameter that got nothing.
template <std::size_t N>
struct Bound {
    std::array<PyObject*, N> slots{};
    PyObject* operator[](std::size_t i) const { return slots[i]; }
};

// Fills `slots` (signature.count entries). False with TypeError set on a binding error.
bool bind_fastcall(const Signature& signature, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                   PyObject** slots);
bool bind_tuple_dict(const Signature& signature, PyObject* args, PyObject* kwargs, PyObject** slots);

template <std::size_t N>
bool bind(const Signature& signature, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
          Bound<N>& bound) {
    return bind_fastcall(signature, args, nargs, kwnames, bound.slots.data());
}

template <std::size_t N>
bool bind(const Signature& signature, PyObject* args, PyObject* kwargs, Bound<N>& bound) {
    return bind_tuple_dict(signature, args, kwargs, bound.slots.data());
}

}  // namespace qzpyobjects::glue

// Declares `static const Signature NAME` over a list of Params.
#define QZ_SIGNATURE(NAME, DISPLAY, ...)                                                   \
    static constexpr ::qzpyobjects::glue::Param NAME##_params[] = {__VA_ARGS__};           \
    static constexpr ::qzpyobjects::glue::Signature NAME = {                               \
        DISPLAY, NAME##_params, sizeof(NAME##_params) / sizeof(NAME##_params[0])}
