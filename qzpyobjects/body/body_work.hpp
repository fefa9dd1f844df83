#pragma once
// Reading a body that an instance holds (a TempDataObject's, a message's) unpacked, without
// holding the instance while the work runs. A large body is parsed and decompressed with the
// interpreter lock let go, and another thread that reads or edits the same object meanwhile
// must meet nothing it would not have met while the lock was held: so Raw bytes are copied
// out under a short borrow (the copy shares them), unpacked with no borrow held, read into
// Python, and the unpacked body kept under a second short borrow, if the instance still holds
// the bytes the copy was taken from. A body replaced meanwhile (setContainer, the payload
// setters) stays replaced; the read returns the body as it was when the call began.

#include <optional>
#include <utility>

#include "qzfastobjects/body/temp_data_object.hpp"
#include "qzfastobjects/payload/payload.hpp"
#include "qzpyobjects/glue/python.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::body {

using qzfastobjects::body::TempDataObject;

// The unpacked copy of `before`, its work done with the interpreter lock let go when it is
// large; none with the error set.
std::optional<TempDataObject> unpack_outside(const TempDataObject& before);

// The body a holder holds in memory: none for a stream still running.
inline const TempDataObject* body_in_memory(const TempDataObject& body) { return &body; }
inline const TempDataObject* body_in_memory(const qzfastobjects::payload::Payload& body) { return body.eager(); }

// `read(const TempDataObject*)` of the body `body_of(native)` holds, unpacked: a new
// reference, or null with the error set. A body that is not Raw is read under a shared
// borrow, as it is.
template <class Class, class BodyOf, class Read>
PyObject* read_unpacked(PyObject* self, BodyOf&& body_of, Read&& read) {
    std::optional<TempDataObject> before;
    {
        auto held = Class::borrow_shared(self);
        if (!held) return nullptr;
        const TempDataObject* body = body_in_memory(body_of(*held));
        if (body == nullptr || !body->is_raw()) return read(body);
        before = *body;
    }
    std::optional<TempDataObject> unpacked = unpack_outside(*before);
    if (!unpacked) return nullptr;
    glue::Ref out = glue::Ref::steal(read(&*unpacked));
    // Someone holding the instance this instant only means the next read unpacks again.
    if (auto held = Class::try_exclusive(self)) body_of(*held).commit_unpacked(*before, std::move(*unpacked));
    return out.release();
}

}  // namespace qzpyobjects::body
