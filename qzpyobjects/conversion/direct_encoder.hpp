#pragma once
// msgpack_encode's fast road: Python objects written straight to MessagePack, without the
// intermediate Value. It must give exactly the bytes and the errors of py_to_value followed
// by encode_value, so it only answers where that is certain and otherwise steps aside.

#include "qzfastobjects/serialization/scratch_buffer.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::conversion {

enum class DirectOutcome {
    Done,    // the encoding was returned
    Failed,  // a Python error is set: the one the conversion would raise
    StepAside  // no error set: an encoder-level refusal whose precedence only the two-step road knows
};

// The encoding as a new bytes object when `outcome` is Done, else nullptr.
PyObject* encode_direct(PyObject* object, DirectOutcome& outcome);

// The encoding appended to `out`; on any outcome but Done, `out` is left as it was.
DirectOutcome encode_direct_into(PyObject* object, qzfastobjects::serialization::ScratchBuffer& out);

// One encoder lent to a run of encodings appended in turn, so that many small objects (a
// dict's keys and values) pay for its setup once. While the run lasts the encodings gather
// in buffer(), not in the `out` given to run_direct, which gets them back when it ends.
class DirectRun {
public:
    DirectOutcome append(PyObject* object);  // as encode_direct_into, on buffer()
    qzfastobjects::serialization::ScratchBuffer& buffer();

private:
    friend bool run_direct(qzfastobjects::serialization::ScratchBuffer&, bool (*)(void*, DirectRun&), void*);
    explicit DirectRun(void* encoder) : encoder_(encoder) {}
    void* encoder_;
};

// Calls body(context, run) with a run appending to `out`; answers what body answers.
bool run_direct(qzfastobjects::serialization::ScratchBuffer& out, bool (*body)(void*, DirectRun&), void* context);

}  // namespace qzpyobjects::conversion
