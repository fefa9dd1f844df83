#pragma once
// unpack_temp_data_header and IncompleteQZFrameError: what an incremental reader needs to
// learn a body container's header, and the payload's offset, before the body has arrived.

#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::header {

// unpack_temp_data_header(data) -> (header dict, header length).
extern PyMethodDef unpack_temp_data_header_function;

// The IncompleteQZFrameError type, made once per process (ValueError subclass); nullptr
// with an error set if it cannot be made.
PyObject* incomplete_frame_error_type();

// The module row that adds IncompleteQZFrameError.
bool add_incomplete_frame_error(PyObject* module);

}  // namespace qzpyobjects::header
