/*
 * Looks up and releases the Python objects that ScalarCalls hands out, and picks which ScalarCalls
 * a conversion uses. Each lookup chains its steps so that a step runs only after the previous one
 * succeeded. The results are stored only once every step succeeded, so a failed lookup leaves
 * every field null and the next load_* tries again.
 */
#include "qzpyobjects/conversion/scalar_calls.hpp"

#include <utility>

#include "qzpyobjects/conversion/interpreter_caches.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::conversion {

using glue::Ref;

bool ScalarCalls::look_up_datetime() {
    Ref module = Ref::steal(PyImport_ImportModule("datetime"));
    Ref type = module ? Ref::steal(PyObject_GetAttrString(module.get(), "datetime")) : Ref();
    Ref timezone = type ? Ref::steal(PyObject_GetAttrString(module.get(), "timezone")) : Ref();
    Ref utc = timezone ? Ref::steal(PyObject_GetAttrString(timezone.get(), "utc")) : Ref();
    Ref fromtimestamp = utc ? Ref::steal(PyObject_GetAttrString(type.get(), "fromtimestamp")) : Ref();
    Ref reduce = fromtimestamp ? Ref::steal(PyUnicode_InternFromString("__reduce__")) : Ref();
    if (!reduce) return false;
    datetime_type_ = type.release();
    utc_ = utc.release();
    fromtimestamp_ = fromtimestamp.release();
    reduce_name_ = reduce.release();
    return true;
}

bool ScalarCalls::look_up_ints() {
    Ref from_bytes = Ref::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(&PyLong_Type), "from_bytes"));
    Ref to_bytes = from_bytes ? Ref::steal(PyUnicode_InternFromString("to_bytes")) : Ref();
    Ref big = to_bytes ? Ref::steal(PyUnicode_InternFromString("big")) : Ref();
    Ref signed_name = big ? Ref::steal(Py_BuildValue("(s)", "signed")) : Ref();
    if (!signed_name) return false;
    from_bytes_ = from_bytes.release();
    to_bytes_name_ = to_bytes.release();
    big_ = big.release();
    signed_name_ = signed_name.release();
    return true;
}

void ScalarCalls::clear() {
    // Each field is nulled before its reference is dropped.
    for (PyObject** object : all()) glue::xdecref(std::exchange(*object, nullptr));
}

void ScalarCalls::forget() {
    for (PyObject** object : all()) *object = nullptr;
}

// The caller's set wins; otherwise the interpreter's caches are used. When there are none, own_ is
// used, which the destructor clears, so that path looks everything up again for each lease.
ScalarCallsLease::ScalarCallsLease(ScalarCalls* known) : calls_(known) {
    if (calls_) return;
    InterpreterCaches* caches = interpreter_caches();
    calls_ = caches ? &caches->scalars : &own_;
}

}  // namespace qzpyobjects::conversion
