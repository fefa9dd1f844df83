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

}  // namespace qzpyobjects::conversion
