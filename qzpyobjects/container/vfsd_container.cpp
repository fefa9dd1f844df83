/*
 * Defines the Python class VFSDContainer: a path, header numbers and a list of frames. Each frame
 * holds a type, a name, a 32-byte abs_id, an update time and optional bytes. vfsd_from_args builds
 * the Vfsd from the constructor's arguments. The properties read the stored value back, and the
 * frames are rebuilt by vfsd_frames_to_py as a fresh list of tuples on each access.
 */
#include "qzpyobjects/container/container_args.hpp"
#include "qzpyobjects/container/container_classes.hpp"
#include "qzpyobjects/container/container_members.hpp"

namespace qzpyobjects::container {
namespace {

using Class = VFSDContainerClass;

// path is the only required argument. A payload of None means no frames, and a count of None, as
// the docstring says, takes the frame count from payload.
constexpr auto construct = glue::constructor("VFSDContainer",
    {"path", {"payload", "None"}, {"version", "0"}, {"created_ns", "0"}, {"updated_ns", "0"}, {"epoch", "0"},
     {"count", "None"}, {"compression_info", "None"}},
    "VFSDContainer(path, payload=None, version=0, created_ns=0, updated_ns=0, epoch=0, count=None, "
    "compression_info=None)\n--\n\n"
    "Контейнер VFSD: путь и кадры (тип, имя, abs_id из 32 байтов, updated_ns, байты или None). Без count "
    "число кадров берётся из payload.");
constexpr auto serialize_sig = glue::method("VFSDContainer", "serialize", kSerializeDoc);
constexpr auto deserialize_sig = glue::static_method("VFSDContainer", "deserialize", {"data"}, kDeserializeDoc);

// A null return here means vfsd_from_args has already set the Python error.
PyObject* vfsd_new(PyTypeObject* type, const glue::Args<construct>& args) {
    std::optional<Vfsd> vfsd = vfsd_from_args(args);
    return vfsd ? Class::wrap_of_type(type, std::move(*vfsd)) : nullptr;
}

// The stored path comes back as a new str.
PyObject* get_path(PyObject* self) { return glue::new_str(Class::value(self).path); }
PyObject* get_version(PyObject* self) { return PyLong_FromUnsignedLongLong(Class::value(self).version); }
// Returns the stored count field, not len(frames).
PyObject* get_count(PyObject* self) { return PyLong_FromUnsignedLongLong(Class::value(self).count); }
PyObject* get_created_ns(PyObject* self) { return PyLong_FromUnsignedLongLong(Class::value(self).created_ns); }
PyObject* get_updated_ns(PyObject* self) { return PyLong_FromUnsignedLongLong(Class::value(self).updated_ns); }
PyObject* get_epoch(PyObject* self) { return PyLong_FromUnsignedLongLong(Class::value(self).epoch); }
// Builds a new list of 5-tuples on each read; a frame without a payload shows None in its last
// slot.
PyObject* get_frames(PyObject* self) { return vfsd_frames_to_py(Class::value(self).frames); }

PyMethodDef methods[] = {
    glue::method_def<serialize_sig, serialize<Class>>(),
    glue::method_def<deserialize_sig, deserialize<Class, deserialize_sig>>(),
    {},
};

// Every property here is read-only. frames is exposed under that name, while the constructor takes
// the same data as payload.
PyGetSetDef properties[] = {
    glue::property<get_path>("path", "Путь."),
    glue::property<get_version>("version", "Версия контейнера."),
    glue::property<get_count>("count", "Число кадров, объявленное в заголовке."),
    glue::property<get_created_ns>("created_ns", "Время создания, нс."),
    glue::property<get_updated_ns>("updated_ns", "Время изменения, нс."),
    glue::property<get_epoch>("epoch", "Эпоха."),
    compression_info_property<Class>(),
    glue::property<get_frames>("frames", "Новый список кадров: (тип, имя, abs_id, updated_ns, байты или None)."),
    kind_property<Class>(),
    {},
};

}  // namespace

// Holds the short class name, its dotted name under qzpyobjects.net.objects, and the constructor's
// docstring.
const glue::ClassDescription VFSDContainerClass::description = {
    "VFSDContainer", "qzpyobjects.net.objects.VFSDContainer", construct.doc};

// Appends rather than replaces, so slots added before this call stay in the vector.
void VFSDContainerClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        glue::slot::constructor<construct, vfsd_new>(),
        glue::slot::methods(methods),
        glue::slot::properties(properties),
    });
}

}  // namespace qzpyobjects::container
