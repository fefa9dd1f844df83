/*
 * Defines the Python class ITPContainer over an immutable Itp value that holds an interpretator,
 * its version and the payload bytes. The constructor hands its four arguments to itp_from_args.
 * The properties read the stored fields back, with the interpretator in the same name-or-code form
 * the constructor accepts. serialize, deserialize, compression_info and kind come from the shared
 * templates.
 */
#include "qzpyobjects/container/container_args.hpp"
#include "qzpyobjects/container/container_classes.hpp"
#include "qzpyobjects/container/container_members.hpp"
#include "qzpyobjects/glue/planned_bytes.hpp"

namespace qzpyobjects::container {
namespace {

using Class = ITPContainerClass;

// interpreterType, payload and interpretatorVersion are required. Only compression_info defaults,
// to None, which the docstring says leaves the inType's default compression for writing.
constexpr auto construct = glue::constructor("ITPContainer",
    {"interpreterType", "payload", "interpretatorVersion", {"compression_info", "None"}},
    "ITPContainer(interpreterType, payload, interpretatorVersion, compression_info=None)\n--\n\n"
    "Контейнер ITP: байты и inType, по которому их читать (имя inType, произвольное имя или код). Без "
    "compression_info при записи берётся сжатие по умолчанию для inType.");
constexpr auto serialize_sig = glue::method("ITPContainer", "serialize", kSerializeDoc);
constexpr auto deserialize_sig = glue::static_method("ITPContainer", "deserialize", {"data"}, kDeserializeDoc);

// When itp_from_args fails, it has already set the Python error, so an empty result only returns
// null.
PyObject* itp_new(PyTypeObject* type, const glue::Args<construct>& args) {
    std::optional<Itp> itp = itp_from_args(args);
    return itp ? Class::wrap_of_type(type, std::move(*itp)) : nullptr;
}

// Gives a str for a custom name or a named standard code, and otherwise the int code.
PyObject* get_interpreter_type(PyObject* self) { return interpreter_type_to_py(Class::value(self).interpretator); }
PyObject* get_interpretator_version(PyObject* self) {
    return PyLong_FromUnsignedLongLong(Class::value(self).interpretator_version);
}
// The container is immutable, so a large payload is copied out with the lock let go.
PyObject* get_payload(PyObject* self) { return glue::copied_bytes(Class::value(self).payload); }

PyMethodDef methods[] = {
    glue::method_def<serialize_sig, serialize<Class>>(),
    glue::method_def<deserialize_sig, deserialize<Class, deserialize_sig>>(),
    {},
};

// The attribute names interpreterType and interpretatorVersion are spelled exactly as the
// constructor's keywords, so a value read back can be passed in again by the same name.
PyGetSetDef properties[] = {
    glue::property<get_interpreter_type>("interpreterType",
                                         "Имя inType (str), произвольное имя (str) или код вне таблицы имён (int)."),
    glue::property<get_interpretator_version>("interpretatorVersion", "Версия интерпретатора."),
    glue::property<get_payload>("payload", "Байты тела."),
    compression_info_property<Class>(),
    kind_property<Class>(),
    {},
};

}  // namespace

const glue::ClassDescription ITPContainerClass::description = {
    "ITPContainer", "qzpyobjects.net.objects.ITPContainer", construct.doc};

// Appends the constructor, the method table and the property table to the slots the caller
// gathers.
void ITPContainerClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        glue::slot::constructor<construct, itp_new>(),
        glue::slot::methods(methods),
        glue::slot::properties(properties),
    });
}

}  // namespace qzpyobjects::container
