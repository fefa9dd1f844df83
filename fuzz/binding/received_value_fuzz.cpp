// The binding's one reading of a received STP or DMP value, against the core's: hostile
// bytes read into Python objects through the form tee must be judged as the core's own check
// judges them (encoder form or another spelling) whenever Python builds the value; fail with
// "bad msgpack payload" exactly where the core finds no value; and, where Python refuses a
// value, fail as the two-step road (decode_value_exact, then value_to_py) fails, with the
// same exception type. Where both build it, the objects are the two-step road's.

#include <cstdlib>

#include "qzfastobjects/serialization/decoder.hpp"
#include "qzpyobjects/conversion/packed_payload.hpp"
#include "qzpyobjects/conversion/value_to_py.hpp"
#include "qzpyobjects/glue/python.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace {

namespace ser = qzfastobjects::serialization;
using qzpyobjects::glue::Ref;
using ser::ReadVerdict;

void check(bool ok) {
    if (!ok) std::abort();
}

// The exception set, taken and cleared; none when nothing is set.
Ref take_error() { return Ref::steal(PyErr_GetRaisedException()); }

bool is_bad_payload(const Ref& error) {
    if (!error || !PyErr_GivenExceptionMatches(error.get(), PyExc_ValueError)) return false;
    const Ref text = Ref::steal(PyObject_Str(error.get()));
    return text && PyUnicode_CompareWithASCIIString(text.get(), "invalid wire data: bad msgpack payload") == 0;
}

// repr of both, when both have one (deep nesting may exceed repr's own recursion limit).
void same_objects(const Ref& a, const Ref& b) {
    const Ref ra = Ref::steal(PyObject_Repr(a.get()));
    const Ref rb = Ref::steal(PyObject_Repr(b.get()));
    if (!ra || !rb) {
        PyErr_Clear();
        return;
    }
    check(PyUnicode_Compare(ra.get(), rb.get()) == 0);
}

}  // namespace

// The interpreter keeps memory until it ends.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Py_InitializeEx(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qzfastobjects::common::ByteSpan bytes(data, size);
    ReadVerdict verdict = ReadVerdict::EncoderForm;
    const Ref read = Ref::steal(qzpyobjects::conversion::read_received_value(bytes, verdict));
    const Ref read_error = take_error();
    check(!read == !!read_error);
    check(!read == (verdict == ReadVerdict::Failed));

    const auto core = ser::check_value_encoder_form(bytes);
    if (!core) {
        check(is_bad_payload(read_error));
        return 0;
    }
    const Ref two_step = Ref::steal(qzpyobjects::conversion::value_to_py(*ser::decode_value_exact(bytes, false)));
    const Ref two_step_error = take_error();
    if (!read) {
        check(!two_step && !is_bad_payload(read_error));
        check(PyErr_GivenExceptionMatches(read_error.get(), reinterpret_cast<PyObject*>(Py_TYPE(two_step_error.get()))));
        return 0;
    }
    check(static_cast<bool>(two_step));
    check(verdict == (*core ? ReadVerdict::EncoderForm : ReadVerdict::OtherSpelling));
    same_objects(read, two_step);
    return 0;
}
