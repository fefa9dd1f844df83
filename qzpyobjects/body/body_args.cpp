/*
 * Turns Python arguments into TempDataObject bodies. A container argument is copied from whichever
 * of five container classes it is an instance of. A payload argument is an existing TempDataObject
 * copied, null or None for an empty STP, or any other value packed into a new STP.
 */
#include "qzpyobjects/body/temp_data_object_class.hpp"
#include "qzpyobjects/container/container_classes.hpp"
#include "qzpyobjects/conversion/packed_payload.hpp"
#include "qzpyobjects/glue/errors.hpp"

namespace qzpyobjects::body {
namespace {

using namespace container;

// The container of `object` when it is an instance of `Class`.
template <class Class>
std::optional<TempDataObject> copy_if(PyObject* object) {
    // A mismatch gives nullopt so extract_container_arg can try the next class in its fixed order.
    if (!Class::check(object)) return std::nullopt;
    return TempDataObject(*Class::plain_shared(object));
}

}  // namespace

std::optional<TempDataObject> extract_container_arg(PyObject* object) {
    std::optional<TempDataObject> body = copy_if<STPContainerClass>(object);
    if (!body) body = copy_if<ITPContainerClass>(object);
    if (!body) body = copy_if<FATManifestContainerClass>(object);
    if (!body) body = copy_if<DMPContainerClass>(object);
    if (!body) body = copy_if<VFSDContainerClass>(object);
    // With no class matching, a ValueError is raised and the empty optional is returned, so
    // callers must check it before use.
    if (!body) glue::raise_value_error("expected a QZ container (STP/ITP/VFSD/FAT/DMP) or bytes");
    return body;
}

std::optional<TempDataObject> body_arg_to_tdo(PyObject* payload) {
    if (payload == nullptr || payload == Py_None) return TempDataObject(qzfastobjects::body::Stp{});
    if (TempDataObjectClass::check(payload)) return *TempDataObjectClass::plain_shared(payload);
    qzfastobjects::body::Stp stp;
    // A value that cannot be packed gives nullopt rather than an STP with a partial payload.
    if (!conversion::pack_payload(payload, stp.payload)) return std::nullopt;
    return TempDataObject(std::move(stp));
}

}  // namespace qzpyobjects::body
