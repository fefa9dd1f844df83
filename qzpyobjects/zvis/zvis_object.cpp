#include "qzpyobjects/zvis/zvis_object.hpp"

#include "qzfastobjects/zvis/byte_forms.hpp"
#include "qzfastobjects/zvis/object_id.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/module/registry.hpp"
#include "qzpyobjects/zvis/zvis_error_py.hpp"

namespace qzpyobjects::zvis {
namespace {

using namespace glue;
using Class = ZVISObjectClass;
using qzfastobjects::common::ByteSpan;
namespace core = qzfastobjects::zvis;

QZ_SIGNATURE(new_signature, "ZVISObject.__new__()", {"zvisid"});

PyObject* zvis_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    Bound<1> bound;
    if (!bind(new_signature, args, kwargs, bound)) return nullptr;
    std::uint64_t zvisid = 0;
    if (!arg(bound[0], "zvisid", zvisid)) return nullptr;
    return Class::wrap_of_type(type, ZvisIdentity{zvisid});
}

PyObject* get_zvisid(PyObject* self) {
    auto identity = Class::borrow_shared(self);
    return identity ? PyLong_FromUnsignedLongLong(identity->zvisid) : nullptr;
}

// The value is converted before the borrow: a conversion may run Python code (__index__).
int set_zvisid(PyObject* self, PyObject* value) {
    std::uint64_t zvisid = 0;
    if (!arg(value, "value", zvisid)) return -1;
    auto identity = Class::borrow_exclusive(self);
    if (!identity) return -1;
    identity->zvisid = zvisid;
    return 0;
}

QZ_SIGNATURE(object_id_signature, "ZVISObject.objectId()", {"object_type"});

PyObject* object_id(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Bound<1> bound;
    if (!bind(object_id_signature, args, nargs, kwnames, bound)) return nullptr;
    auto identity = Class::borrow_exclusive(self);
    std::int64_t object_type = 0;
    if (!identity || !arg(bound[0], "object_type", object_type)) return nullptr;
    auto id = core::zvis_object_id(identity->zvisid, object_type);
    if (!id) return zvis_error_to_pyerr(id.error());
    return PyLong_FromUnsignedLongLong(*id);
}

QZ_SIGNATURE(from_object_id_signature, "ZVISObject.fromObjectID()", {"object_id"}, {"object_type"});

PyObject* from_object_id(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Bound<2> bound;
    if (!bind(from_object_id_signature, args, nargs, kwnames, bound)) return nullptr;
    std::int64_t id = 0;
    std::int64_t object_type = 0;
    if (!arg(bound[0], "object_id", id) || !arg(bound[1], "object_type", object_type)) return nullptr;
    auto zvisid = core::zvis_from_object_id(id, object_type);
    if (!zvisid) return zvis_error_to_pyerr(zvisid.error());
    return Class::wrap(ZvisIdentity{*zvisid});
}

PyObject* to_bytes(PyObject* self, PyObject*) {
    auto identity = Class::borrow_shared(self);
    return identity ? new_bytes(core::zvis_to_bytes(identity->zvisid)) : nullptr;
}

QZ_SIGNATURE(from_bytes_signature, "ZVISObject.fromBytes()", {"data"});

PyObject* from_bytes(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Bound<1> bound;
    if (!bind(from_bytes_signature, args, nargs, kwnames, bound)) return nullptr;
    auto identity = Class::borrow_exclusive(self);
    ByteSpan data;
    if (!identity || !arg(bound[0], "data", data)) return nullptr;
    identity->zvisid = core::zvis_from_bytes(data);
    Py_RETURN_NONE;
}

PyObject* to_bytes_max_short(PyObject* self, PyObject*) {
    auto identity = Class::borrow_shared(self);
    return identity ? new_bytes(core::zvis_to_bytes_max_short(identity->zvisid)) : nullptr;
}

QZ_SIGNATURE(from_bytes_max_short_signature, "ZVISObject.fromBytesMaxShort()", {"data"});

PyObject* from_bytes_max_short(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Bound<1> bound;
    if (!bind(from_bytes_max_short_signature, args, nargs, kwnames, bound)) return nullptr;
    ByteSpan data;
    if (!arg(bound[0], "data", data)) return nullptr;
    auto zvisid = core::zvis_from_bytes_max_short(data);
    if (!zvisid) return zvis_error_to_pyerr(zvisid.error());
    return Class::wrap(ZvisIdentity{*zvisid});
}

PyMethodDef methods[] = {
    {"objectId", as_cfunction(&fastcall_entry<object_id>), METH_FASTCALL | METH_KEYWORDS,
     "objectId($self, object_type)\n--\n\n"},
    {"fromObjectID", as_cfunction(&fastcall_entry<from_object_id>), METH_FASTCALL | METH_KEYWORDS | METH_STATIC,
     "fromObjectID(object_id, object_type)\n--\n\n"},
    {"toBytes", as_cfunction(&noargs_entry<to_bytes>), METH_NOARGS, "toBytes($self)\n--\n\n"},
    {"fromBytes", as_cfunction(&fastcall_entry<from_bytes>), METH_FASTCALL | METH_KEYWORDS,
     "fromBytes($self, data)\n--\n\n"},
    {"toBytesMaxShort", as_cfunction(&noargs_entry<to_bytes_max_short>), METH_NOARGS,
     "toBytesMaxShort($self)\n--\n\n"},
    {"fromBytesMaxShort", as_cfunction(&fastcall_entry<from_bytes_max_short>),
     METH_FASTCALL | METH_KEYWORDS | METH_STATIC, "fromBytesMaxShort(data)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef properties[] = {
    {"zvisid", &getter_entry<get_zvisid>, &setter_entry<set_zvisid>,
     "Идентификатор объекта: целое без знака, 64 бита.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

const glue::ClassSpec ZVISObjectClass::spec = {
    "ZVISObject", "qzpyobjects.zvis.objects.ZVISObject",
    "ZVISObject(zvisid)\n--\n\n`qzpyobjects.zvis.objects.ZVISObject`."};

void ZVISObjectClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        {Py_tp_new, reinterpret_cast<void*>(&new_entry<zvis_new>)},
        {Py_tp_methods, methods},
        {Py_tp_getset, properties},
    });
}

}  // namespace qzpyobjects::zvis

namespace qzpyobjects {

bool add_zvis_object_class(PyObject* module) { return glue::add_class<zvis::ZVISObjectClass>(module); }

}  // namespace qzpyobjects
