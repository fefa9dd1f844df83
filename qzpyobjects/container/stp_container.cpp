/*
 * Defines the Python class STPContainer: one MessagePack value as a message body, with a version
 * and optional compression info. The constructor builds an Stp through stp_from_args. The payload
 * property decodes the stored packed value into a new Python object on each read.
 */
#include "qzpyobjects/container/container_args.hpp"
#include "qzpyobjects/container/container_classes.hpp"
#include "qzpyobjects/container/container_members.hpp"
#include "qzpyobjects/conversion/packed_payload.hpp"

namespace qzpyobjects::container {
namespace {

using Class = STPContainerClass;

// Only payload is required; version defaults to 0 and compression_info to None.
constexpr auto construct = glue::constructor("STPContainer", {"payload", {"version", "0"}, {"compression_info", "None"}},
    "STPContainer(payload, version=0, compression_info=None)\n--\n\n"
    "Контейнер STP: одно значение MessagePack как тело сообщения.");
constexpr auto serialize_sig = glue::method("STPContainer", "serialize", kSerializeDoc);
constexpr auto deserialize_sig = glue::static_method("STPContainer", "deserialize", {"data"}, kDeserializeDoc);

// A null return here means stp_from_args has already set the Python error.
PyObject* stp_new(PyTypeObject* type, const glue::Args<construct>& args) {
    std::optional<Stp> stp = stp_from_args(args);
    return stp ? Class::wrap_of_type(type, std::move(*stp)) : nullptr;
}

// Each access decodes the packed bytes afresh into a new object. A decode failure returns null
// with the error set.
PyObject* get_payload(PyObject* self) { return conversion::unpack_payload(Class::value(self).payload); }
PyObject* get_version(PyObject* self) { return PyLong_FromUnsignedLongLong(Class::value(self).version); }

PyMethodDef methods[] = {
    glue::method_def<serialize_sig, serialize<Class>>(),
    glue::method_def<deserialize_sig, deserialize<Class, deserialize_sig>>(),
    {},
};

// Only payload and version are this class's own; compression_info and kind are shared with the
// other containers.
PyGetSetDef properties[] = {
    glue::property<get_payload>("payload", "Значение тела как новый объект Python."),
    glue::property<get_version>("version", "Версия контейнера."),
    compression_info_property<Class>(),
    kind_property<Class>(),
    {},
};

}  // namespace

const glue::ClassDescription STPContainerClass::description = {
    "STPContainer", "qzpyobjects.net.objects.STPContainer", construct.doc};

// Appends the constructor, the method table and the property table to the slots already gathered.
void STPContainerClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        glue::slot::constructor<construct, stp_new>(),
        glue::slot::methods(methods),
        glue::slot::properties(properties),
    });
}

}  // namespace qzpyobjects::container
