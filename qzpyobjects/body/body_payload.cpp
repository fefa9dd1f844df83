#include "qzpyobjects/body/body_payload.hpp"

#include <variant>

#include "qzpyobjects/container/field_convert.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/planned_bytes.hpp"

namespace qzpyobjects::body {

namespace {

struct PayloadToPy {
    PyObject* operator()(const qzfastobjects::body::TempDataObject::Empty&) const { Py_RETURN_NONE; }
    PyObject* operator()(const qzfastobjects::body::TempDataObject::Raw&) const { Py_RETURN_NONE; }
    PyObject* operator()(const qzfastobjects::body::Stp& stp) const { return conversion::unpack_payload(stp.payload); }
    PyObject* operator()(const qzfastobjects::body::Dmp& dmp) const { return conversion::unpack_payload(dmp.payload); }
    PyObject* operator()(const qzfastobjects::body::Itp& itp) const { return glue::copied_bytes(itp.payload); }
    PyObject* operator()(const qzfastobjects::container::FatManifest& fat) const {
        return glue::copied_bytes(fat.payload());
    }
    PyObject* operator()(const qzfastobjects::container::Vfsd& vfsd) const { return container::vfsd_frames_to_py(vfsd.frames); }
};

}  // namespace

PyObject* body_payload_to_py(const qzfastobjects::body::TempDataObject& body) {
    return std::visit(PayloadToPy{}, body.held());
}

}  // namespace qzpyobjects::body
