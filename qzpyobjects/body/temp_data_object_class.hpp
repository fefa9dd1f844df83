#pragma once
// TempDataObject: the Python face of a message body (a container, container bytes not yet
// parsed, or nothing), and the two conversions through which constructors turn their
// arguments into bodies.

#include <optional>
#include <vector>

#include "qzfastobjects/body/temp_data_object.hpp"
#include "qzpyobjects/glue/class_glue.hpp"

namespace qzpyobjects::body {

using qzfastobjects::body::TempDataObject;

struct TempDataObjectClass : glue::NativeClass<TempDataObjectClass, TempDataObject> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

// A copy of the container held by a container object (STPContainer, ITPContainer,
// FATManifestContainer, DMPContainer, VFSDContainer, tested in that order, subtypes
// included). Anything else: ValueError "expected a QZ container (STP/ITP/VFSD/FAT/DMP) or
// bytes". Empty with the error set.
std::optional<TempDataObject> extract_container_arg(PyObject* object);

// The body of a new request or response from its payload argument (nullptr: left out).
// None or left out: an STP of nil; a TempDataObject: a copy of its body, whatever it holds;
// anything else: the value as an STP, version 0, compression absent.
std::optional<TempDataObject> body_arg_to_tdo(PyObject* payload);

}  // namespace qzpyobjects::body
