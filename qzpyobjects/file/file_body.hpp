#pragma once
// The one place where a file's body meets the TempDataObject class.

#include "qzfastobjects/body/temp_data_object.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::file {

// A new TempDataObject holding `body`.
PyObject* wrap_body(qzfastobjects::body::TempDataObject body);

}  // namespace qzpyobjects::file
