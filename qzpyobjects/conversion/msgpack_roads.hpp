#pragma once
// msgpack_encode and msgpack_decode between Python objects and one MessagePack document.
// Both take the direct road (no intermediate Value) unless the module is built with
// QZ_MSGPACK_TWO_STEP, which takes the two-step road through the core Value instead
// (py_to_value then encode_value; decode_value_exact then value_to_py). The two must give
// the same bytes, objects and errors; that build exists so tests can hold them to it.

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/errors.hpp"
#include "qzfastobjects/serialization/scratch_buffer.hpp"
#include "qzfastobjects/serialization/value.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::conversion {

// Whether this build is the two-step copy: the one place that says so. Roads made faster
// elsewhere step aside in it, so that it stays the reference they are compared with, and it
// asks the core to keep no received value as it came (choose_roads).
#ifdef QZ_MSGPACK_TWO_STEP
inline constexpr bool kTwoStep = true;
#else
inline constexpr bool kTwoStep = false;
#endif

// Passes this copy's choice on to the core; called once as the module loads.
void choose_roads();

// What encoding one Python object came to. Either road converts each object once, so a
// user's conversion (a str subclass's __str__, an int's bit_length, a datetime's timestamp)
// runs once per value whatever the outcome.
enum class Encoding {
    Encoded,  // appended
    Refused,  // refused by the encoder: see Refusal; nothing appended, no Python error set
    Failed    // the conversion's Python error is set; nothing appended
};

// The encoder's refusal of a value that converted: its error, and the Value the object
// converted to, kept by the callers that still hold such a value (a refused payload).
struct Refusal {
    qzfastobjects::serialization::MsgpackError error{};
    qzfastobjects::serialization::Value value;
};

// A Python object encoded by this copy's road and appended to `out`; `refusal` is filled when
// the answer is Refused. Not every encoding comes here: py_to_msgpack writes a large bytes or
// str straight into its result, and the cookie-dict writer runs the direct encoder over its
// entries itself (run_direct), or in the two-step copy converts them to Values.
Encoding append_py_msgpack(PyObject* object, qzfastobjects::serialization::ScratchBuffer& out, Refusal& refusal);

// append_py_msgpack as a new bytes object: nullptr with a Python error set, or the codec's
// error, with no Python error set, for the caller to raise.
qzfastobjects::serialization::Result<PyObject*, qzfastobjects::serialization::MsgpackError> py_to_msgpack(
    PyObject* object);
qzfastobjects::serialization::Result<PyObject*, qzfastobjects::serialization::MsgpackError> msgpack_to_py(
    qzfastobjects::common::ByteSpan data, bool raw_str);

}  // namespace qzpyobjects::conversion
