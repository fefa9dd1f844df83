/*
 * Out-of-line parts of the native-class glue: a per-thread id that binds instances to the thread
 * that made them, type-object construction from a description plus the class's slots, and the
 * reports and faults for failed type builds, cross-thread use and cross-thread drops.
 * create_type_object completes the slot list (sequence adapters, dealloc, doc, terminator) and the
 * flags before PyType_FromSpec. native_base_new and tp_dealloc_free are the allocating and freeing
 * ends of an instance's life.
 */
#include "qzpyobjects/glue/class_glue.hpp"

#include <cinttypes>
#include <string>

#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::glue {

std::uint64_t current_thread_id() {
    static std::atomic<std::uint64_t> next{1};
    // Each thread draws its id on its first call and keeps it; ids start at 1 and are never handed
    // out twice.
    thread_local std::uint64_t id = next.fetch_add(1);
    return id;
}

namespace {

// A class with __getitem__ (__setitem__) is also a sequence to CPython: an integer index
// goes to the mapping slot as a Python int.
PyObject* sequence_item(PyObject* self, Py_ssize_t index) {
    return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        // The index becomes a Python int and goes through the mapping protocol, so sequence-style
        // access reaches the class's own __getitem__.
        Ref key = Ref::steal(PyLong_FromSsize_t(index));
        return key ? PyObject_GetItem(self, key.get()) : nullptr;
    });
}

int sequence_ass_item(PyObject* self, Py_ssize_t index, PyObject* value) {
    return guarded<int>(-1, [&] {
        Ref key = Ref::steal(PyLong_FromSsize_t(index));
        if (!key) return -1;
        // A null value is a deletion under the sequence slot's convention, so it is forwarded to
        // DelItem.
        return value ? PyObject_SetItem(self, key.get(), value) : PyObject_DelItem(self, key.get());
    });
}

}  // namespace

PyObject* create_type_object(const ClassDescription& description, std::vector<PyType_Slot> slots, int basicsize,
                             destructor dealloc) {
    // The class's own slots are scanned for a constructor and for the two mapping slots that need
    // sequence adapters.
    bool constructible = false, subscript = false, ass_subscript = false;
    for (const PyType_Slot& slot : slots) {
        constructible |= slot.slot == Py_tp_new;
        subscript |= slot.slot == Py_mp_subscript;
        ass_subscript |= slot.slot == Py_mp_ass_subscript;
    }
    if (subscript) slots.push_back({Py_sq_item, reinterpret_cast<void*>(&sequence_item)});
    if (ass_subscript) slots.push_back({Py_sq_ass_item, reinterpret_cast<void*>(&sequence_ass_item)});
    // Dealloc and doc are appended after the class's own slots, and the zero entry ends the array
    // that PyType_FromSpec reads.
    slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(dealloc)});
    slots.push_back({Py_tp_doc, const_cast<char*>(description.doc)});
    slots.push_back({0, nullptr});
    unsigned int flags = Py_TPFLAGS_DEFAULT;
    if (description.subclassable) flags |= Py_TPFLAGS_BASETYPE;
    // Without a tp_new slot, calling the class from Python is refused, so instances only come from
    // native code.
    if (!constructible) flags |= Py_TPFLAGS_DISALLOW_INSTANTIATION;
    PyType_Spec shape{description.dotted_name, basicsize, 0, flags, slots.data()};
    return PyType_FromSpec(&shape);
}

void raise_class_init_error(const char* name) {
    // The pending error is taken out and becomes the cause of the new RuntimeError; with none
    // pending, the RuntimeError gets no cause.
    PyObject* cause = PyErr_GetRaisedException();
    PyErr_Format(PyExc_RuntimeError, "An error occurred while initializing class %s", name);
    PyObject* error = PyErr_GetRaisedException();
    PyException_SetCause(error, cause);  // steals cause
    PyErr_SetRaisedException(error);
}

void type_object_fault(const char* name) {
    // Prints the pending error, normally the RuntimeError set by raise_class_init_error, before
    // the fault ends the process.
    PyErr_WriteUnraisable(nullptr);
    panic(std::string("failed to create type object for `") + name + "`");
}

PyObject* native_base_new(PyTypeObject* type) {
    // The base slot and the empty argument tuple are looked up once and kept for every later call.
    static newfunc base_new = reinterpret_cast<newfunc>(PyType_GetSlot(&PyBaseObject_Type, Py_tp_new));
    static PyObject* empty = PyTuple_New(0);
    if (!empty) return nullptr;
    // Calling object.__new__ directly bypasses the class's own tp_new, so native code can create
    // instances of classes that refuse instantiation.
    return base_new(type, empty, nullptr);
}

void tp_dealloc_free(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    // Memory goes back through the type's own tp_free; the type reference that every heap-type
    // instance holds is dropped last, since the type is still needed for the slot lookup.
    auto free_slot = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
    free_slot(self);
    Py_DECREF(type);
}

void unsendable_fault(const char* path, std::uint64_t owner) {
    // Worded like an assertion failure: left is the calling thread, right the owner; for example
    // an instance owned by thread 1 reached from thread 3 shows ThreadId(3) then ThreadId(1).
    panic("assertion `left == right` failed: " + std::string(path) +
          " is unsendable, but sent to another thread\n  left: ThreadId(" + std::to_string(current_thread_id()) +
          ")\n right: ThreadId(" + std::to_string(owner) + ")");
}

void report_unsendable_drop(const char* path) {
    // Any exception already in flight is set aside and restored, so reporting the drop as
    // unraisable leaves it intact.
    PyObject* pending = PyErr_GetRaisedException();
    PyErr_Format(PyExc_RuntimeError, "%s is unsendable, but is being dropped on another thread", path);
    PyErr_WriteUnraisable(nullptr);
    PyErr_SetRaisedException(pending);
}

}  // namespace qzpyobjects::glue
