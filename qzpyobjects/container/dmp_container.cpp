/*
 * Defines DMPContainer. Its constructor reads the arguments with dmp_args_from and builds the core
 * Dmp through the checked Dmp::make. Getters read the held Dmp through Class::value, and
 * serialize, deserialize, kind and compression_info come from the shared container templates.
 */
#include "qzpyobjects/container/container_args.hpp"
#include "qzpyobjects/container/container_classes.hpp"
#include "qzpyobjects/container/container_members.hpp"
#include "qzpyobjects/conversion/packed_payload.hpp"

namespace qzpyobjects::container {
namespace {

using Class = DMPContainerClass;

constexpr auto construct = glue::constructor("DMPContainer",
    {"schema_name", "payload", {"version", "0"}, {"compression_info", "None"}, {"schema_kind", "0"}},
    "DMPContainer(schema_name, payload, version=0, compression_info=None, schema_kind=0)\n--\n\n"
    "Контейнер DMP: значение MessagePack, названное схемой (непустое имя и вид схемы 0..255).");
constexpr auto serialize_sig = glue::method("DMPContainer", "serialize", kSerializeDoc);
constexpr auto deserialize_sig = glue::static_method("DMPContainer", "deserialize", {"data"}, kDeserializeDoc);

PyObject* dmp_new(PyTypeObject* type, const glue::Args<construct>& args) {
    std::optional<DmpArgs> made = dmp_args_from(args);
    if (!made) return nullptr;
    // dmp_args_from reports argument conversion errors; a Dmp::make refusal comes back as an error
    // value, which glue::raise turns into a Python exception.
    auto dmp = Dmp::make(std::move(made->schema_name), std::move(made->payload), made->version, made->compression,
                         made->schema_kind);
    return dmp ? Class::wrap_of_type(type, std::move(*dmp)) : glue::raise(dmp.error());
}

PyObject* get_schema_name(PyObject* self) { return glue::new_str(Class::value(self).schema_name); }
PyObject* get_schema_kind(PyObject* self) { return PyLong_FromUnsignedLong(Class::value(self).schema_kind); }
PyObject* get_version(PyObject* self) { return PyLong_FromUnsignedLongLong(Class::value(self).version); }
// Each read unpacks the stored packed value into a new Python object, so changing the result
// leaves the container unchanged.
PyObject* get_payload(PyObject* self) { return conversion::unpack_payload(Class::value(self).payload); }

// serialize and deserialize are the shared container_members templates instantiated for this
// class; deserialize also takes this class's signature for its binding messages.
PyMethodDef methods[] = {
    glue::method_def<serialize_sig, serialize<Class>>(),
    glue::method_def<deserialize_sig, deserialize<Class, deserialize_sig>>(),
    {},
};

// The shared compression_info and kind properties are added next to the DMP-specific fields.
PyGetSetDef properties[] = {
    glue::property<get_schema_name>("schema_name", "Имя схемы."),
    glue::property<get_schema_kind>("schema_kind", "Вид схемы, 0..255."),
    glue::property<get_version>("version", "Версия контейнера."),
    glue::property<get_payload>("payload", "Значение тела как новый объект Python."),
    compression_info_property<Class>(),
    kind_property<Class>(),
    {},
};

}  // namespace

const glue::ClassDescription DMPContainerClass::description = {
    "DMPContainer", "qzpyobjects.net.objects.DMPContainer", construct.doc};

void DMPContainerClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        glue::slot::constructor<construct, dmp_new>(),
        glue::slot::methods(methods),
        glue::slot::properties(properties),
    });
}

}  // namespace qzpyobjects::container
