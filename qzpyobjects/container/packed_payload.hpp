#pragma once
// The payload of an STP or DMP body between Python and its packed MessagePack bytes: a
// Python value is encoded once, straight into the bytes the body keeps, and read back
// straight from them; no Value is built on either way.

#include "qzfastobjects/body/temp_data_object.hpp"
#include "qzfastobjects/body/value_payload.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::container {

// False with the conversion's Python error set. A value the encoder refuses (nesting one
// level too deep for it, say) is still a payload: kept refused, it fails where it is
// written, as "bad msgpack payload".
bool pack_payload(PyObject* object, qzfastobjects::body::PackedValue& out);

// A new Python object of the payload: text stays text, the byte-string extension codes read
// as bytes. Null with a Python error set.
PyObject* unpack_payload(const qzfastobjects::body::PackedValue& payload);

// The Python value of an unpacked body: STP and DMP their value, ITP and FAT their payload
// bytes, VFSD a list of frame tuples; None for Empty (and for Raw, which callers unpack first).
PyObject* body_payload_to_py(const qzfastobjects::body::TempDataObject& body);

}  // namespace qzpyobjects::container
