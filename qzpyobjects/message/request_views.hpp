#pragma once
// `request.client` and `request.object`. The view classes live in server_side/, which builds
// on this folder; their constructors are declared here so that includes go one way.

#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::message {

// A new view of `request` (a QZRequest).
PyObject* client_view_of(PyObject* request);
PyObject* object_view_of(PyObject* request);

}  // namespace qzpyobjects::message
