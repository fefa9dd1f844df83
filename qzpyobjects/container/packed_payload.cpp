#include "qzpyobjects/container/packed_payload.hpp"

#include "qzfastobjects/serialization/scratch_buffer.hpp"
#include "qzpyobjects/container/field_convert.hpp"
#include "qzpyobjects/conversion/msgpack_roads.hpp"
#include "qzpyobjects/conversion/py_to_value.hpp"
#include "qzpyobjects/conversion/value_to_py.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/errors.hpp"

namespace qzpyobjects::container {

using qzfastobjects::body::PackedValue;
using qzfastobjects::common::SharedBytes;

namespace {

// The encoding leaves the thread's buffer in steps, each handed back once copied, so a large
// payload is never held twice whole.
SharedBytes take_encoding(qzfastobjects::serialization::ScratchBuffer& encoded) {
    return SharedBytes::filled(encoded.size(), [&](std::uint8_t* out) { encoded.drain_to(out); });
}

}  // namespace

bool pack_payload(PyObject* object, PackedValue& out) {
    qzfastobjects::serialization::ScratchLease lease;
    auto appended = conversion::append_py_msgpack(object, lease.buffer());
    if (appended) {
        if (!*appended) return false;
        out = PackedValue::trusted(take_encoding(lease.buffer()));
        return true;
    }
    // The rare value the encoder refuses: kept as a Value so that it still reads back, and
    // not offered to the encoder again, which would refuse it as well.
    qzfastobjects::serialization::Value value;
    if (!conversion::py_to_value(object, 0, value)) return false;
    out = PackedValue::refused(std::move(value));
    return true;
}

PyObject* unpack_payload(const PackedValue& payload, bool* bad_value) {
    if (const auto* refused = payload.refused_value()) return conversion::value_to_py(*refused);
    auto decoded = conversion::msgpack_to_py(payload.shared(), false);
    if (decoded) return *decoded;
    if (bad_value == nullptr) return glue::raise(decoded.error());
    *bad_value = true;
    return nullptr;
}

namespace {

struct PayloadToPy {
    bool* bad_value;
    PyObject* operator()(const qzfastobjects::body::TempDataObject::Empty&) const { Py_RETURN_NONE; }
    PyObject* operator()(const qzfastobjects::body::TempDataObject::Raw&) const { Py_RETURN_NONE; }
    PyObject* operator()(const qzfastobjects::body::Stp& stp) const { return unpack_payload(stp.payload, bad_value); }
    PyObject* operator()(const qzfastobjects::body::Dmp& dmp) const { return unpack_payload(dmp.payload, bad_value); }
    PyObject* operator()(const qzfastobjects::body::Itp& itp) const { return glue::new_bytes(itp.payload); }
    PyObject* operator()(const qzfastobjects::container::FatManifest& fat) const {
        return glue::new_bytes(fat.payload());
    }
    PyObject* operator()(const qzfastobjects::container::Vfsd& vfsd) const { return vfsd_frames_to_py(vfsd.frames); }
};

}  // namespace

PyObject* body_payload_to_py(const qzfastobjects::body::TempDataObject& body, bool* bad_value) {
    return std::visit(PayloadToPy{bad_value}, body.held());
}

}  // namespace qzpyobjects::container
