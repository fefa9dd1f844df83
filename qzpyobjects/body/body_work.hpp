#pragma once
// The heavy work on a body that an instance holds (a TempDataObject's, a message's) done
// without holding the instance. Such work runs with the interpreter lock let go, and another
// thread that reads or edits the same object meanwhile must meet nothing it would not have
// met while the lock was held. So the body is copied under a short borrow (the copy shares
// its bytes and its kept wire form), worked on with no borrow held, and the result kept in
// the instance under a second short borrow:
//  - unpacking: Raw bytes are unpacked into a DeferredBody, its value read once (by the core,
//    or into Python objects), and the body that reading settles kept only when the whole read
//    succeeded and the instance still holds the bytes the copy was taken from. A read that
//    fails keeps nothing; a body replaced meanwhile (setContainer) stays replaced; the read
//    returns the body as it was when the call began;
//  - a compressed body's wire form is made before a size or a frame is asked of the
//    instance, which then finds it made (copies share it).

#include <optional>
#include <utility>

#include "qzfastobjects/body/deferred_body.hpp"
#include "qzfastobjects/body/temp_data_object.hpp"
#include "qzfastobjects/payload/payload.hpp"
#include "qzpyobjects/body/body_payload.hpp"
#include "qzpyobjects/conversion/msgpack_roads.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/python.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::body {

using qzfastobjects::body::TempDataObject;

// Who reads a received STP or DMP value, and so gives the verdict that settles it: the
// core's own check, before the member reads the settled body; or the member's reading of
// the value into Python objects, in that one pass, whose object is then the result.
enum class ValueReader { Core, Python };

// How the payload members read a received value: into Python objects in the pass that judges
// it, but in the two-step copy, the reference the direct roads are held to, by the core's
// check and then the two-step road.
inline constexpr ValueReader kPayloadReader = conversion::kTwoStep ? ValueReader::Core : ValueReader::Python;

// `before` (Raw) unpacked, its value read by `reader` and the body settled by that verdict,
// the unpacking and any encoding anew done with the interpreter lock let go when large; with
// ValueReader::Python `value` receives the value read. None with the error set.
std::optional<TempDataObject> unpack_settled(const TempDataObject& before, ValueReader reader, glue::Ref& value);

// The body a holder holds in memory: none for a stream still running.
inline const TempDataObject* body_in_memory(const TempDataObject& body) { return &body; }
inline const TempDataObject* body_in_memory(const qzfastobjects::payload::Payload& body) { return body.eager(); }

// The body `body_of(native)` holds read by `read`, a Raw body unpacked first, its value read
// by `reader`. The read callback's contract:
//  - `read(const TempDataObject* body)` gives a new reference, or null with the error set;
//  - `body` is never Raw: a body held unpacked (or Empty), read under the shared borrow, but
//    one whose payload is shared bytes (payload_is_shared_bytes) read from a copy with no
//    borrow held, so that its bytes are copied out with the lock let go; one just settled,
//    read with no borrow held, before it is kept; or null for a stream still running (a
//    message's);
//  - with ValueReader::Python, an STP or DMP body just unpacked is not given to `read`: the
//    value read in the judging pass is the result;
//  - the interpreter lock is held when it is called; the body is kept only when it succeeds.
template <class Class, class BodyOf, class Read>
PyObject* read_unpacked(PyObject* self, BodyOf&& body_of, ValueReader reader, Read&& read) {
    std::optional<TempDataObject> before;
    {
        auto held = Class::borrow_shared(self);
        if (!held) return nullptr;
        const TempDataObject* body = body_in_memory(body_of(*held));
        // A body read as shared bytes is read from a copy too: with a borrow held, their
        // copy would keep the lock.
        if (body == nullptr || !(body->is_raw() || payload_is_shared_bytes(*body))) return read(body);
        before = *body;
    }
    if (!before->is_raw()) return read(&*before);
    glue::Ref out;
    std::optional<TempDataObject> settled = unpack_settled(*before, reader, out);
    if (!settled) return nullptr;
    if (!out) out = glue::Ref::steal(read(&*settled));
    if (!out) return nullptr;
    // Someone holding the instance this instant only means the next read unpacks again.
    if (auto held = Class::try_exclusive(self)) body_of(*held).commit_unpacked(*before, std::move(*settled));
    return out.release();
}

// TempDataObject::prepare_wire with the lock let go for a large body; the result is kept
// with the body.
void prepare_wire(const TempDataObject& body);

// Makes the wire form of the body `body_of(native)` holds, if it is compressed and not made
// yet. False with the error set only when the instance cannot be borrowed; an error of the
// body itself is kept with it, and met again by the caller's own reading under its borrow.
template <class Class, class BodyOf>
bool prepare_wire_outside(PyObject* self, BodyOf&& body_of) {
    std::optional<TempDataObject> copy;
    {
        auto held = Class::borrow_shared(self);
        if (!held) return false;
        const TempDataObject* body = body_in_memory(body_of(*held));
        if (body == nullptr || body->wire_ready()) return true;
        copy = *body;
    }
    prepare_wire(*copy);
    return true;
}

}  // namespace qzpyobjects::body
