#pragma once
// msgpack_encode and msgpack_decode between Python objects and one MessagePack document.
// Both take the direct road (no intermediate Value) unless the module is built with
// QZ_MSGPACK_TWO_STEP, which takes the two-step road through the core Value instead
// (py_to_value then encode_value; decode_value_exact then value_to_py). The two must give
// the same bytes, objects and errors; that build exists so tests can hold them to it.

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/errors.hpp"
#include "qzfastobjects/serialization/scratch_buffer.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::conversion {

// Whether this build is the two-step copy; roads made faster elsewhere step aside in it, so
// that it stays the reference they are compared with.
#ifdef QZ_MSGPACK_TWO_STEP
inline constexpr bool kTwoStep = true;
#else
inline constexpr bool kTwoStep = false;
#endif

// Each gives a new object; or nullptr with a Python error set; or a codec error, with no
// Python error set, for the caller to raise.
qzfastobjects::serialization::Result<PyObject*, qzfastobjects::serialization::MsgpackError> py_to_msgpack(
    PyObject* object);
qzfastobjects::serialization::Result<PyObject*, qzfastobjects::serialization::MsgpackError> msgpack_to_py(
    qzfastobjects::common::ByteSpan data, bool raw_str);

// py_to_msgpack appending to `out` instead of making a bytes object, for encodings that
// become part of a larger output. True when appended; false with a Python error set; or the
// codec error, no Python error set. On failure `out` is left as it was.
qzfastobjects::serialization::Result<bool, qzfastobjects::serialization::MsgpackError> append_py_msgpack(
    PyObject* object, qzfastobjects::serialization::ScratchBuffer& out);

class DirectRun;

// append_py_msgpack for a run of objects appended in turn to one buffer by one encoder, so
// that many small objects pay for its setup once. Each append answers as append_py_msgpack
// would; size() is where the run's encodings end so far.
class MsgpackRun {
public:
    qzfastobjects::serialization::Result<bool, qzfastobjects::serialization::MsgpackError> append(PyObject* object);
    std::size_t size() const { return buffer_.size(); }

private:
    friend bool run_py_msgpack(qzfastobjects::serialization::ScratchBuffer&, bool (*)(void*, MsgpackRun&), void*);
    MsgpackRun(qzfastobjects::serialization::ScratchBuffer& buffer, DirectRun* direct)
        : buffer_(buffer), direct_(direct) {}
    qzfastobjects::serialization::ScratchBuffer& buffer_;  // the encoder's own while it runs
    DirectRun* direct_;                                   // none on the two-step road
};

// Calls body(context, run) with a run appending to `out`, which holds all its encodings
// once it returns; answers what body answers. with_py_msgpack_run takes any callable.
bool run_py_msgpack(qzfastobjects::serialization::ScratchBuffer& out, bool (*body)(void*, MsgpackRun&),
                    void* context);

template <class Body>
bool with_py_msgpack_run(qzfastobjects::serialization::ScratchBuffer& out, Body& body) {
    return run_py_msgpack(out, [](void* context, MsgpackRun& run) { return (*static_cast<Body*>(context))(run); },
                          &body);
}

}  // namespace qzpyobjects::conversion
