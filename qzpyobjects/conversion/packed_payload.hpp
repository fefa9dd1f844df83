#pragma once
// The payload of an STP or DMP body between Python and its packed MessagePack bytes: a
// Python value is encoded once, straight into the bytes the body keeps, and read back
// straight from them; no Value is built on either way.

#include "qzfastobjects/body/value_payload.hpp"
#include "qzfastobjects/serialization/read_verdict.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::conversion {

// False with the conversion's Python error set. A value the encoder refuses (nesting one
// level too deep for it, say) is still a payload: kept refused, it fails where it is
// written, as "bad msgpack payload".
bool pack_payload(PyObject* object, qzfastobjects::body::PackedValue& out);

// A new Python object of the payload: text stays text, the byte-string extension codes read
// as bytes. Null with a Python error set.
PyObject* unpack_payload(const qzfastobjects::body::PackedValue& payload);

// A received STP or DMP value, not read before (DeferredBody::unread_value), read into a new
// Python object in the one pass that judges it: `verdict` EncoderForm or OtherSpelling with
// the object; Failed with null and the error set, the reader's own (a key Python cannot
// hash, an extension code with no Python value) or, for bytes that are no value, ValueError
// "bad msgpack payload" (the decoder's error wins wherever it is).
PyObject* read_received_value(qzfastobjects::common::ByteSpan value, qzfastobjects::serialization::ReadVerdict& verdict);

}  // namespace qzpyobjects::conversion
