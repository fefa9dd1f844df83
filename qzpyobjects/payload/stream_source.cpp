// The tuple through which the server's transport reactor takes a message's streamed body.

#include "qzpyobjects/payload/payload_classes.hpp"

namespace qzpyobjects::payload {

PyObject* stream_source_tuple(const std::optional<StreamSource>& source) {
    if (!source) Py_RETURN_NONE;
    glue::Ref size = source->declared_size ? glue::Ref::steal(PyLong_FromUnsignedLongLong(*source->declared_size))
                                           : glue::Ref::borrow(Py_None);
    if (!size) return nullptr;
    return PyTuple_Pack(2, size.get(), source->source.get());
}

}  // namespace qzpyobjects::payload
