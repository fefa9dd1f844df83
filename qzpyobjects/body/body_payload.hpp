#pragma once
// The Python value of a body held in memory, as the payload members give it.

#include "qzfastobjects/body/temp_data_object.hpp"
#include "qzpyobjects/conversion/packed_payload.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::body {

// The Python value of an unpacked body: STP and DMP their value, ITP and FAT their payload
// bytes, VFSD a list of frame tuples; None for Empty (and for Raw, which callers unpack first).
PyObject* body_payload_to_py(const qzfastobjects::body::TempDataObject& body);

}  // namespace qzpyobjects::body
