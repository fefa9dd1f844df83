#include "qzpyobjects/body/body_payload.hpp"

#include <variant>

#include "qzpyobjects/container/field_convert.hpp"
#include "qzpyobjects/conversion/packed_payload.hpp"
#include "qzpyobjects/glue/planned_bytes.hpp"

namespace qzpyobjects::body {

namespace {

using qzfastobjects::body::TempDataObject;

// Each kind has an overload in the one of these two that kSharedBytesPayload chooses for it,
// and no other: a kind added to the body, or moved in or out of that list, does not build
// until it is read on the road the list gives it.
struct SharedBytesToPy {
    PyObject* operator()(const qzfastobjects::body::Itp& itp) const { return glue::copied_bytes(itp.payload); }
    PyObject* operator()(const qzfastobjects::container::FatManifest& fat) const {
        return glue::copied_bytes(fat.payload());
    }
    PyObject* operator()(const qzfastobjects::container::Vfsd& vfsd) const {
        return container::vfsd_frames_to_py(vfsd.frames);
    }
};

struct HeldValueToPy {
    PyObject* operator()(const TempDataObject::Empty&) const { Py_RETURN_NONE; }
    PyObject* operator()(const TempDataObject::Raw&) const { Py_RETURN_NONE; }
    PyObject* operator()(const qzfastobjects::body::Stp& stp) const { return conversion::unpack_payload(stp.payload); }
    PyObject* operator()(const qzfastobjects::body::Dmp& dmp) const { return conversion::unpack_payload(dmp.payload); }
};

}  // namespace

PyObject* body_payload_to_py(const TempDataObject& body) {
    return std::visit(
        [](const auto& held) -> PyObject* {
            if constexpr (kSharedBytesPayload<std::remove_cvref_t<decltype(held)>>)
                return SharedBytesToPy{}(held);
            else
                return HeldValueToPy{}(held);
        },
        body.held());
}

}  // namespace qzpyobjects::body
