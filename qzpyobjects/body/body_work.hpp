#pragma once
// The heavy work on a body that an instance holds (a TempDataObject's, a message's) done
// without holding the instance. Such work runs with the interpreter lock let go, and another
// thread that reads or edits the same object meanwhile must meet nothing it would not have
// met while the lock was held. So the body is copied under a short borrow (the copy shares
// its bytes and its kept wire form), worked on with no borrow held, and the result kept in
// the instance under a second short borrow:
//  - unpacking: Raw bytes are parsed, read into Python, and the container kept if the
//    instance still holds the bytes the copy was taken from. A body replaced meanwhile
//    (setContainer) stays replaced; the read returns the body as it was
//    when the call began;
//  - a compressed body's wire form is made before a size or a frame is asked of the
//    instance, which then finds it made (copies share it).

#include <optional>
#include <utility>

#include "qzfastobjects/body/temp_data_object.hpp"
#include "qzfastobjects/payload/payload.hpp"
#include "qzpyobjects/body/body_payload.hpp"
#include "qzpyobjects/conversion/msgpack_roads.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/python.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::body {

using qzfastobjects::body::TempDataObject;
using qzfastobjects::body::ValueCheck;

// The unpacked copy of `before`, its work done with the interpreter lock let go when it is
// large; none with the error set.
std::optional<TempDataObject> unpack_outside(const TempDataObject& before, ValueCheck check);

// How a payload read checks a received value: in the same pass as it is decoded into Python
// objects, but in the two-step copy, the reference the direct roads are held to.
inline constexpr ValueCheck kPayloadCheck = conversion::kTwoStep ? ValueCheck::WhenRead : ValueCheck::ByDecoder;

// The body a holder holds in memory: none for a stream still running.
inline const TempDataObject* body_in_memory(const TempDataObject& body) { return &body; }
inline const TempDataObject* body_in_memory(const qzfastobjects::payload::Payload& body) { return body.eager(); }

// `read(const TempDataObject*, ReadForm*)` of the body `body_of(native)` holds,
// unpacked with `check`: a new reference, or null with the error set. A body that is not
// Raw is read under a shared borrow, as it is. With ValueCheck::ByDecoder, `read` is given
// a form to tell: a bad value keeps nothing, and a value in another spelling than the
// encoder's is unpacked again, checked and encoded anew, before it is kept.
template <class Class, class BodyOf, class Read>
PyObject* read_unpacked(PyObject* self, BodyOf&& body_of, ValueCheck check, Read&& read) {
    std::optional<TempDataObject> before;
    {
        auto held = Class::borrow_shared(self);
        if (!held) return nullptr;
        const TempDataObject* body = body_in_memory(body_of(*held));
        if (body == nullptr || !body->is_raw()) return read(body, static_cast<ReadForm*>(nullptr));
        before = *body;
    }
    std::optional<TempDataObject> unpacked = unpack_outside(*before, check);
    if (!unpacked) return nullptr;
    ReadForm form = ReadForm::EncoderForm;
    glue::Ref out = glue::Ref::steal(read(&*unpacked, check == ValueCheck::ByDecoder ? &form : nullptr));
    if (form == ReadForm::Bad) return glue::raise(qzfastobjects::body::bad_msgpack_payload());
    if (form == ReadForm::OtherForm && !(unpacked = unpack_outside(*before, ValueCheck::WhenRead))) return nullptr;
    // Someone holding the instance this instant only means the next read unpacks again.
    if (auto held = Class::try_exclusive(self)) body_of(*held).commit_unpacked(*before, std::move(*unpacked));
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
