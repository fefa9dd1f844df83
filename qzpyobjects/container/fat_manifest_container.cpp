/*
 * Defines the Python class FATManifestContainer over an immutable FatManifest value. The
 * constructor binds eight arguments and turns them into manifest fields, and FatManifest::make
 * accepts or refuses those fields before the value is wrapped in an instance of the requested
 * type. Read-only properties read that stored value back. serialize and deserialize come from the
 * shared templates, and add_slots hands the constructor, the method table and the property table
 * to the code that builds the type.
 */
#include "qzpyobjects/container/container_args.hpp"
#include "qzpyobjects/container/container_classes.hpp"
#include "qzpyobjects/container/container_members.hpp"
#include "qzpyobjects/glue/planned_bytes.hpp"

namespace qzpyobjects::container {
namespace {

using Class = FATManifestContainerClass;

// The first three arguments are required. The rest carry Python-source defaults, so payload and
// checksum default to None and the numbers to 0. The text after the "--" line is the docstring
// proper.
constexpr auto construct = glue::constructor("FATManifestContainer",
    {"size", "part_size", "parts_count", {"payload", "None"}, {"checksum", "None"}, {"created_ns", "0"},
     {"version", "0"}, {"compression_info", "None"}},
    "FATManifestContainer(size, part_size, parts_count, payload=None, checksum=None, created_ns=0, version=0, "
    "compression_info=None)\n--\n\n"
    "Манифест FAT: части большого объекта как их идентификаторы по 32 байта подряд, размер объекта, размер "
    "части (не меньше 1024), число частей и необязательная контрольная сумма из 16 байтов.");
constexpr auto serialize_sig = glue::method("FATManifestContainer", "serialize", kSerializeDoc);
constexpr auto deserialize_sig =
    glue::static_method("FATManifestContainer", "deserialize", {"data"}, kDeserializeDoc);

// The constructor can fail at two points. If converting the arguments fails, a Python error is
// already set, so it returns null at once. If FatManifest::make refuses the fields, it carries its
// own error, which glue::raise turns into the Python exception.
PyObject* fat_new(PyTypeObject* type, const glue::Args<construct>& args) {
    auto fields = fat_fields_from_args(args);
    if (!fields) return nullptr;
    auto fat = FatManifest::make(std::move(*fields));
    return fat ? Class::wrap_of_type(type, std::move(*fat)) : glue::raise(fat.error());
}

PyObject* get_size(PyObject* self) { return PyLong_FromUnsignedLongLong(Class::value(self).size()); }
PyObject* get_part_size(PyObject* self) { return PyLong_FromUnsignedLongLong(Class::value(self).part_size()); }
PyObject* get_parts_count(PyObject* self) { return PyLong_FromUnsignedLongLong(Class::value(self).parts_count()); }
PyObject* get_created_ns(PyObject* self) { return PyLong_FromUnsignedLongLong(Class::value(self).created_ns()); }
PyObject* get_version(PyObject* self) { return PyLong_FromUnsignedLongLong(Class::value(self).version()); }
// The container is immutable, so a large payload is copied out with the lock let go.
PyObject* get_payload(PyObject* self) { return glue::copied_bytes(Class::value(self).payload()); }

// An absent checksum reads as None, and Py_NewRef gives the caller its own reference to it.
PyObject* get_checksum(PyObject* self) {
    const auto& checksum = Class::value(self).checksum();
    return checksum ? glue::new_bytes(*checksum) : Py_NewRef(Py_None);
}

// Builds a fresh list on each access, with one new bytes object per part in parts() order. A
// failed allocation or append returns null, and the Ref drops the partial list.
PyObject* get_parts_abs_ids(PyObject* self) {
    glue::Ref list = glue::Ref::steal(PyList_New(0));
    if (!list) return nullptr;
    for (auto part : Class::value(self).parts()) {
        glue::Ref id = glue::Ref::steal(glue::new_bytes(part));
        if (!id || PyList_Append(list.get(), id.get()) < 0) return nullptr;
    }
    return list.release();
}

// Each table ends with an empty entry, the sentinel at which CPython stops reading.
PyMethodDef methods[] = {
    glue::method_def<serialize_sig, serialize<Class>>(),
    glue::method_def<deserialize_sig, deserialize<Class, deserialize_sig>>(),
    {},
};

// compression_info and kind come from templates shared with the other container classes; the rest
// read this class's own fields.
PyGetSetDef properties[] = {
    glue::property<get_size>("size", "Размер объекта в байтах."),
    glue::property<get_part_size>("part_size", "Размер части в байтах."),
    glue::property<get_parts_count>("parts_count", "Число частей."),
    glue::property<get_created_ns>("created_ns", "Время создания, нс."),
    glue::property<get_version>("version", "Версия контейнера."),
    glue::property<get_checksum>("checksum", "Контрольная сумма из 16 байтов или None."),
    compression_info_property<Class>(),
    glue::property<get_payload>("payload", "Идентификаторы частей подряд, по 32 байта."),
    glue::property<get_parts_abs_ids>("parts_abs_ids", "Новый список идентификаторов частей по порядку."),
    kind_property<Class>(),
    {},
};

}  // namespace

// Holds the short class name, its dotted name under qzpyobjects.net.objects, and the constructor's
// docstring.
const glue::ClassDescription FATManifestContainerClass::description = {
    "FATManifestContainer", "qzpyobjects.net.objects.FATManifestContainer", construct.doc};

// Appends rather than replaces, so any slots already in the vector stay.
void FATManifestContainerClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        glue::slot::constructor<construct, fat_new>(),
        glue::slot::methods(methods),
        glue::slot::properties(properties),
    });
}

}  // namespace qzpyobjects::container
