#pragma once
// msgpack_encode's fast road: Python objects written straight to MessagePack, without the
// intermediate Value. It gives exactly the bytes and the errors of py_to_value followed by
// encode_value. Where the encoder would refuse a value, the walk goes on as the conversion
// would (so a later conversion error still comes first) and hands back the whole Value,
// built from the bytes written so far, the refused part and the rest converted: nothing is
// converted twice.

#include <cstddef>
#include <memory>
#include <type_traits>

#include "qzfastobjects/serialization/scratch_buffer.hpp"
#include "qzpyobjects/conversion/msgpack_roads.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::conversion {

// The encoding as a new bytes object when `outcome` is Encoded, else nullptr.
PyObject* encode_direct(PyObject* object, Encoding& outcome, Refusal& refusal);

// The encoding appended to `out`; on any outcome but Encoded, `out` is left as it was.
Encoding encode_direct_into(PyObject* object, qzfastobjects::serialization::ScratchBuffer& out, Refusal& refusal);

class DirectRun;

// The body of a run: any callable taking the run and answering bool, referred to (never
// copied) for the one call it is passed to, so that the encoder stays out of line.
class RunBody {
public:
    template <class Body>
        requires(!std::is_same_v<std::remove_cvref_t<Body>, RunBody> && std::is_invocable_r_v<bool, Body&, DirectRun&>)
    RunBody(Body&& body) noexcept  // NOLINT(google-explicit-constructor): a lambda is passed as it is
        : body_(const_cast<void*>(static_cast<const void*>(std::addressof(body)))),
          call_([](void* bound, DirectRun& run) -> bool { return (*static_cast<std::remove_reference_t<Body>*>(bound))(run); }) {}

    bool operator()(DirectRun& run) const { return call_(body_, run); }

private:
    void* body_;
    bool (*call_)(void*, DirectRun&);
};

// One encoder lent to a run of encodings appended in turn, so that many small objects (a
// dict's keys and values) pay for its setup once. While the run lasts the encodings gather
// in the encoder's own buffer, not in the `out` given to run_direct, which gets them back
// when it ends.
class DirectRun {
public:
    Encoding append(PyObject* object, Refusal& refusal);  // as encode_direct_into
    std::size_t size() const { return buffer_.size(); }   // where the run's encodings end so far

private:
    friend bool run_direct(qzfastobjects::serialization::ScratchBuffer&, RunBody);
    DirectRun(void* encoder, const qzfastobjects::serialization::ScratchBuffer& buffer)
        : encoder_(encoder), buffer_(buffer) {}
    void* encoder_;
    const qzfastobjects::serialization::ScratchBuffer& buffer_;
};

// Calls body(run) with a run appending to `out`; answers what body answers. Only the direct
// road runs: the two-step copy's callers take the Value road themselves.
bool run_direct(qzfastobjects::serialization::ScratchBuffer& out, RunBody body);

}  // namespace qzpyobjects::conversion
