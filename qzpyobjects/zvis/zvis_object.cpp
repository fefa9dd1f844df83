/*
 * Exposes one object identity to Python as ZVISObject: each instance holds a ZvisIdentity whose
 * only field is a 64-bit zvisid, and every method hands that zvisid to the qzfastobjects zvis core
 * to get object ids or byte forms, or to recover a zvisid from them. The getter and the toBytes
 * methods read through a shared borrow, while the setter, objectId and fromBytes take an exclusive
 * one. Where converting an argument may run Python code, that conversion is done before the borrow
 * is held. Errors from the core go to glue::raise, whose nullptr is returned.
 */
#include "qzpyobjects/zvis/zvis_object.hpp"

#include "qzfastobjects/zvis/byte_forms.hpp"
#include "qzfastobjects/zvis/object_id.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/members.hpp"

namespace qzpyobjects::zvis {
namespace {

using Class = ZVISObjectClass;
using qzfastobjects::common::ByteSpan;
namespace core = qzfastobjects::zvis;

// One argument, zvisid; its doc string is also the class doc, through description below.
constexpr auto construct = glue::constructor("ZVISObject", {"zvisid"},
    "ZVISObject(zvisid)\n--\n\n`qzpyobjects.zvis.objects.ZVISObject`.");

// Converts the argument to an unsigned 64-bit value and wraps it in an instance of `type`, the
// type the constructor slot was called for. A failed conversion returns nullptr before any object
// is made.
PyObject* zvis_new(PyTypeObject* type, const glue::Args<construct>& args) {
    std::uint64_t zvisid = 0;
    if (!args.convert(zvisid)) return nullptr;
    return Class::wrap_of_type(type, ZvisIdentity{zvisid});
}

PyObject* get_zvisid(PyObject* self) {
    auto identity = Class::borrow_shared(self);
    // PyLong_FromUnsignedLongLong keeps values above 2^63 - 1 positive; a failed borrow gives
    // nullptr.
    return identity ? PyLong_FromUnsignedLongLong(identity->zvisid) : nullptr;
}

// The glue converts the value before this runs, so before the borrow: a conversion may run
// Python code (__index__).
int set_zvisid(PyObject* self, std::uint64_t zvisid) {
    auto identity = Class::borrow_exclusive(self);
    // -1 is the failure result a CPython setter must return.
    if (!identity) return -1;
    identity->zvisid = zvisid;
    return 0;
}

constexpr auto object_id_sig = glue::method("ZVISObject", "objectId", {"object_type"},
    "objectId($self, object_type)\n--\n\n");

// object_type is converted before the borrow, as the zvisid setter's value is: __index__
// may run Python code.
PyObject* object_id(PyObject* self, const glue::Args<object_id_sig>& args) {
    std::int64_t object_type = 0;
    auto identity = Class::borrow_exclusive_after(self, [&] { return args.convert(object_type); });
    if (!identity) return nullptr;
    // Computed afresh from the current zvisid and object_type on each call; a refusal from the
    // core becomes the raised error.
    auto id = core::zvis_object_id(identity->zvisid, object_type);
    if (!id) return glue::raise(id.error());
    return PyLong_FromUnsignedLongLong(*id);
}

constexpr auto from_object_id_sig = glue::static_method("ZVISObject", "fromObjectID", {"object_id", "object_type"},
    "fromObjectID(object_id, object_type)\n--\n\n");

// Static: no instance is read, and a new ZVISObject holding the recovered zvisid is returned.
PyObject* from_object_id(PyObject*, const glue::Args<from_object_id_sig>& args) {
    std::int64_t id = 0;
    std::int64_t object_type = 0;
    if (!args.convert(id, object_type)) return nullptr;
    auto zvisid = core::zvis_from_object_id(id, object_type);
    if (!zvisid) return glue::raise(zvisid.error());
    return Class::wrap(ZvisIdentity{*zvisid});
}

constexpr auto to_bytes_sig = glue::method("ZVISObject", "toBytes", "toBytes($self)\n--\n\n");

PyObject* to_bytes(PyObject* self) {
    auto identity = Class::borrow_shared(self);
    // Only reads the zvisid, so a shared borrow is enough.
    return identity ? glue::new_bytes(core::zvis_to_bytes(identity->zvisid)) : nullptr;
}

constexpr auto from_bytes_sig = glue::method("ZVISObject", "fromBytes", {"data"}, "fromBytes($self, data)\n--\n\n");

// Unlike fromBytesMaxShort, this is an instance method: it overwrites this object's zvisid in
// place and returns None, and the core's result is stored with no error check.
PyObject* from_bytes(PyObject* self, const glue::Args<from_bytes_sig>& args) {
    ByteSpan data;
    auto identity = Class::borrow_exclusive_after(self, [&] { return args.convert(data); });
    if (!identity) return nullptr;
    identity->zvisid = core::zvis_from_bytes(data);
    Py_RETURN_NONE;
}

constexpr auto to_bytes_max_short_sig = glue::method("ZVISObject", "toBytesMaxShort",
    "toBytesMaxShort($self)\n--\n\n");

PyObject* to_bytes_max_short(PyObject* self) {
    auto identity = Class::borrow_shared(self);
    return identity ? glue::new_bytes(core::zvis_to_bytes_max_short(identity->zvisid)) : nullptr;
}

constexpr auto from_bytes_max_short_sig = glue::static_method("ZVISObject", "fromBytesMaxShort", {"data"},
    "fromBytesMaxShort(data)\n--\n\n");

// Static and able to fail, unlike fromBytes: a refused byte form raises instead of producing an
// object.
PyObject* from_bytes_max_short(PyObject*, const glue::Args<from_bytes_max_short_sig>& args) {
    ByteSpan data;
    if (!args.convert(data)) return nullptr;
    auto zvisid = core::zvis_from_bytes_max_short(data);
    if (!zvisid) return glue::raise(zvisid.error());
    return Class::wrap(ZvisIdentity{*zvisid});
}

// The empty entry ends the table, as CPython requires of a PyMethodDef array.
PyMethodDef methods[] = {
    glue::method_def<object_id_sig, object_id>(),
    glue::method_def<from_object_id_sig, from_object_id>(),
    glue::method_def<to_bytes_sig, to_bytes>(),
    glue::method_def<from_bytes_sig, from_bytes>(),
    glue::method_def<to_bytes_max_short_sig, to_bytes_max_short>(),
    glue::method_def<from_bytes_max_short_sig, from_bytes_max_short>(),
    {},
};

PyGetSetDef properties[] = {
    glue::property<get_zvisid, set_zvisid>("zvisid", "Идентификатор объекта: целое без знака, 64 бита."),
    {},
};

}  // namespace

const glue::ClassDescription ZVISObjectClass::description = {
    "ZVISObject", "qzpyobjects.zvis.objects.ZVISObject", construct.doc};

// Appends to the caller's slot list rather than replacing it.
void ZVISObjectClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        glue::slot::constructor<construct, zvis_new>(),
        glue::slot::methods(methods),
        glue::slot::properties(properties),
    });
}

}  // namespace qzpyobjects::zvis
