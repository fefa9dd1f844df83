#pragma once
// Typed builders for what the module and its classes hand to CPython: method records, type
// slots and property records. Each takes its body with the body's own C++ type and wraps
// it in the entry discipline, so a body of the wrong shape does not compile; the casts that
// CPython's tables need are made here and nowhere else.
//
// Bodies, by member:
//   function, method, static method   PyObject* body(PyObject* self, const Args<Sig>& args)
//                                     PyObject* body(PyObject* self) when Sig has no parameters
//   constructor                       PyObject* body(PyTypeObject* type, const Args<Sig>& args)
//   property                          PyObject* get(PyObject* self), int set(PyObject* self, T value):
//                                     the glue converts the value to T first (noted as 'value'),
//                                     so a setter borrows its receiver only after that

#include <type_traits>
#include <utility>

#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/entry.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::glue {

namespace detail {

template <const auto& Sig>
constexpr std::size_t arity = std::remove_cvref_t<decltype(Sig)>::size;

template <const auto& Sig, auto Body>
PyObject* call_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        Args<Sig> bound;
        if (!bind(Sig, args, nargs, kwnames, bound)) return nullptr;
        return Body(self, bound);
    });
}

template <const auto& Sig, auto Body>
PyObject* noargs_entry(PyObject* self, PyObject*) {
    return guarded<PyObject*>(nullptr, [&] { return Body(self); });
}

template <const auto& Sig, auto Body>
PyObject* constructor_entry(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        Args<Sig> bound;
        if (!bind(Sig, args, kwargs, bound)) return nullptr;
        return Body(type, bound);
    });
}

template <class F>
void* slot_pointer(F* function) {
    return reinterpret_cast<void*>(function);
}

template <class F>
struct SetterValue;
template <class T>
struct SetterValue<int (*)(PyObject*, T)> {
    using type = std::remove_cvref_t<T>;
};

template <auto Set>
int converted_setter(PyObject* self, PyObject* value) {
    using T = typename SetterValue<decltype(Set)>::type;
    if constexpr (std::is_same_v<T, PyObject*>) {
        return Set(self, value);
    } else {
        T converted{};
        if (!arg(value, "value", converted)) return -1;
        return Set(self, std::move(converted));
    }
}

// A method record stores every calling convention as a PyCFunction.
template <class F>
PyCFunction as_cfunction(F* function) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function));
}

}  // namespace detail

// The record of a module function or a method; its calling convention follows from the
// signature: METH_NOARGS without parameters, else METH_FASTCALL | METH_KEYWORDS.
template <const auto& Sig, auto Body>
PyMethodDef method_def() {
    static_assert(Sig.call.kind != CallKind::Constructor, "a constructor is a slot: slot::constructor");
    const int static_flag = Sig.call.kind == CallKind::StaticMethod ? METH_STATIC : 0;
    if constexpr (detail::arity<Sig> == 0)
        return {Sig.call.name, detail::as_cfunction(&detail::noargs_entry<Sig, Body>), METH_NOARGS | static_flag, Sig.doc};
    else
        return {Sig.call.name, detail::as_cfunction(&detail::call_entry<Sig, Body>),
                METH_FASTCALL | METH_KEYWORDS | static_flag, Sig.doc};
}

// Properties: read-only, or read-write (deleting one is refused with "property has no deleter").
template <PyObject* (*Get)(PyObject*)>
PyGetSetDef property(const char* name, const char* doc) {
    return {name, &getter_entry<Get>, nullptr, doc, nullptr};
}
template <PyObject* (*Get)(PyObject*), auto Set>
PyGetSetDef property(const char* name, const char* doc) {
    return {name, &getter_entry<Get>, &setter_entry<detail::converted_setter<Set>>, doc, nullptr};
}

// Type slots.
namespace slot {

template <const auto& Sig, auto Body>
PyType_Slot constructor() {
    static_assert(Sig.call.kind == CallKind::Constructor, "declare it with glue::constructor");
    return {Py_tp_new, detail::slot_pointer(&detail::constructor_entry<Sig, Body>)};
}
template <PyObject* (*Body)(PyObject*)>
PyType_Slot repr() { return {Py_tp_repr, detail::slot_pointer(&unary_entry<Body>)}; }
template <PyObject* (*Body)(PyObject*)>
PyType_Slot str() { return {Py_tp_str, detail::slot_pointer(&unary_entry<Body>)}; }
template <PyObject* (*Body)(PyObject*)>
PyType_Slot iter() { return {Py_tp_iter, detail::slot_pointer(&unary_entry<Body>)}; }
template <PyObject* (*Body)(PyObject*)>
PyType_Slot iternext() { return {Py_tp_iternext, detail::slot_pointer(&unary_entry<Body>)}; }
template <PyObject* (*Body)(PyObject*)>
PyType_Slot await() { return {Py_am_await, detail::slot_pointer(&unary_entry<Body>)}; }
template <PyObject* (*Body)(PyObject*)>
PyType_Slot aiter() { return {Py_am_aiter, detail::slot_pointer(&unary_entry<Body>)}; }
template <PyObject* (*Body)(PyObject*)>
PyType_Slot anext() { return {Py_am_anext, detail::slot_pointer(&unary_entry<Body>)}; }
template <PyObject* (*Body)(PyObject*, PyObject*, int)>
PyType_Slot richcompare() { return {Py_tp_richcompare, detail::slot_pointer(&richcompare_entry<Body>)}; }
template <int (*Body)(PyObject*)>
PyType_Slot boolean() { return {Py_nb_bool, detail::slot_pointer(&inquiry_entry<Body>)}; }
template <Py_ssize_t (*Body)(PyObject*)>
PyType_Slot length() { return {Py_mp_length, detail::slot_pointer(&len_entry<Body>)}; }
template <PyObject* (*Body)(PyObject*, PyObject*)>
PyType_Slot getitem() { return {Py_mp_subscript, detail::slot_pointer(&binary_entry<Body>)}; }
// value is nullptr for a deletion.
template <int (*Body)(PyObject*, PyObject*, PyObject*)>
PyType_Slot setitem() { return {Py_mp_ass_subscript, detail::slot_pointer(&ass_subscript_entry<Body>)}; }
template <int (*Body)(PyObject*, PyObject*)>
PyType_Slot contains() { return {Py_sq_contains, detail::slot_pointer(&contains_entry<Body>)}; }

// Tables end with a zeroed record: `{}`.
inline PyType_Slot methods(PyMethodDef* table) { return {Py_tp_methods, table}; }
inline PyType_Slot properties(PyGetSetDef* table) { return {Py_tp_getset, table}; }

}  // namespace slot

}  // namespace qzpyobjects::glue
