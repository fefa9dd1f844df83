#pragma once
// The Python value of a body held in memory, as the payload members give it.

#include "qzfastobjects/body/temp_data_object.hpp"
#include "qzpyobjects/conversion/packed_payload.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::body {

using conversion::ReadForm;

// The Python value of an unpacked body: STP and DMP their value, ITP and FAT their payload
// bytes, VFSD a list of frame tuples; None for Empty (and for Raw, which callers unpack first).
// `form` as for unpack_payload; left as it is for a body without a value.
PyObject* body_payload_to_py(const qzfastobjects::body::TempDataObject& body, ReadForm* form = nullptr);

}  // namespace qzpyobjects::body
