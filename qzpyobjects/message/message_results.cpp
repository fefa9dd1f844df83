/*
 * Builds the Python results both message classes share: a body's value through body_payload_to_py,
 * and the three-item tuple of a header probe.
 */
#include "qzpyobjects/message/message_results.hpp"

#include "qzpyobjects/body/body_payload.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::message {

using glue::Ref;
using qzfastobjects::body::TempDataObject;
using qzfastobjects::frame::PayloadMode;

PyObject* payload_to_py(const TempDataObject* body) {
    if (!body) Py_RETURN_NONE;
    return body::body_payload_to_py(*body);
}

// `message` is owned from the first line, so every early return releases it. PyTuple_Pack takes
// its own references while the Refs drop theirs. Example: Declared with 4096 at offset 20 yields
// (message, 20, 4096).
PyObject* header_probe_result(PyObject* message, std::size_t payload_offset, PayloadMode mode,
                              std::uint64_t declared_length) {
    Ref owned = Ref::steal(message);
    if (!owned) return nullptr;
    Ref offset = Ref::steal(PyLong_FromSize_t(payload_offset));
    Ref length;
    switch (mode) {
        case PayloadMode::None: length = Ref::steal(PyLong_FromLong(0)); break;
        case PayloadMode::ToEnd: length = Ref::borrow(Py_None); break;
        case PayloadMode::Declared: length = Ref::steal(PyLong_FromUnsignedLongLong(declared_length)); break;
    }
    if (!offset || !length) return nullptr;
    return PyTuple_Pack(3, owned.get(), offset.get(), length.get());
}

}  // namespace qzpyobjects::message
