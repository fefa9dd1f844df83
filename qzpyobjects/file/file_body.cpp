/*
 * Moves a core TempDataObject body into a new Python TempDataObject.
 */
#include "qzpyobjects/file/file_body.hpp"

#include "qzpyobjects/body/temp_data_object_class.hpp"

namespace qzpyobjects::file {

PyObject* wrap_body(qzfastobjects::body::TempDataObject body) {
    return body::TempDataObjectClass::wrap(std::move(body));
}

}  // namespace qzpyobjects::file
