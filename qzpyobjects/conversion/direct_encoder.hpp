#pragma once
// msgpack_encode's fast road: Python objects written straight to MessagePack, without the
// intermediate Value. It gives exactly the bytes and the errors of py_to_value followed by
// encode_value. Where the encoder would refuse a value, the walk goes on as the conversion
// would (so a later conversion error still comes first) and hands back the whole Value,
// built from the bytes written so far, the refused part and the rest converted: nothing is
// converted twice.

#include "qzfastobjects/serialization/scratch_buffer.hpp"
#include "qzpyobjects/conversion/msgpack_roads.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::conversion {

// The encoding as a new bytes object when `outcome` is Encoded, else nullptr.
PyObject* encode_direct(PyObject* object, Encoding& outcome, Refusal& refusal);

// The encoding appended to `out`; on any outcome but Encoded, `out` is left as it was.
Encoding encode_direct_into(PyObject* object, qzfastobjects::serialization::ScratchBuffer& out, Refusal& refusal);

// One encoder lent to a run of encodings appended in turn, so that many small objects (a
// dict's keys and values) pay for its setup once. While the run lasts the encodings gather
// in buffer(), not in the `out` given to run_direct, which gets them back when it ends.
class DirectRun {
public:
    Encoding append(PyObject* object, Refusal& refusal);  // as encode_direct_into, on buffer()
    qzfastobjects::serialization::ScratchBuffer& buffer();

private:
    friend bool run_direct(qzfastobjects::serialization::ScratchBuffer&, bool (*)(void*, DirectRun&), void*);
    explicit DirectRun(void* encoder) : encoder_(encoder) {}
    void* encoder_;
};

// Calls body(context, run) with a run appending to `out`; answers what body answers.
bool run_direct(qzfastobjects::serialization::ScratchBuffer& out, bool (*body)(void*, DirectRun&), void* context);

}  // namespace qzpyobjects::conversion
