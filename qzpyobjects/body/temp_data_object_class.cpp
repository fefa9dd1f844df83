/*
 * Binds the core TempDataObject to Python as the TempDataObject class. It has a constructor,
 * static makers for each container kind and for container bytes, a setContainer mutator,
 * serialize, and read-only properties. Every maker reads its parameters through the shared
 * container_args readers, builds a core body and wraps it, raising the core error if a checked
 * core factory refuses. Changes take an exclusive borrow and reads take a shared one. The
 * container and payload reads go through read_unpacked, so stored container bytes are parsed on
 * first read.
 */
#include "qzpyobjects/body/temp_data_object_class.hpp"

#include "qzpyobjects/body/body_work.hpp"

#include <variant>

#include "qzpyobjects/container/container_args.hpp"
#include "qzpyobjects/container/container_classes.hpp"
#include "qzpyobjects/container/field_convert.hpp"
#include "qzpyobjects/body/body_payload.hpp"
#include "qzpyobjects/glue/planned_bytes.hpp"
#include "qzpyobjects/glue/heavy_work.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/errors.hpp"

namespace qzpyobjects::body {
namespace {

using namespace container;
using Class = TempDataObjectClass;
using qzfastobjects::common::Bytes;

constexpr auto construct = glue::constructor("TempDataObject", {{"container", "None"}},
    "TempDataObject(container=None)\n--\n\n"
    "Тело сообщения: один контейнер (STP, ITP, VFSD, FAT, DMP), ещё не разобранные байты контейнера или "
    "ничего. Байты хранятся как есть и разбираются при первом чтении container или payload.");

// bytes-like: Raw; else a container object. The failure of the bytes-like reading is
// dropped, so a str is refused as "not a container" rather than "not bytes".
std::optional<TempDataObject> body_from_py(PyObject* object) {
    Bytes bytes;
    if (glue::convert(object, bytes)) return TempDataObject::raw(std::move(bytes));
    PyErr_Clear();
    // extract_container_arg tests the five container classes and raises ValueError for anything
    // else, so a str, an int or a list ends here with that message.
    return extract_container_arg(object);
}

PyObject* tdo_new(PyTypeObject* type, const glue::Args<construct>& args) {
    // A null args[0] gives an empty body. The wrap is made for `type`, the type being constructed,
    // not fixed to this class.
    if (!args[0]) return Class::wrap_of_type(type, TempDataObject());
    std::optional<TempDataObject> body = body_from_py(args[0]);
    // An empty optional means body_from_py has already set the Python error, so returning nullptr
    // passes it on.
    return body ? Class::wrap_of_type(type, std::move(*body)) : nullptr;
}

// The makers.
constexpr auto stp_sig = glue::static_method("TempDataObject", "STP",
    {"payload", {"version", "0"}, {"compression_info", "None"}},
    "STP(payload, version=0, compression_info=None)\n--\n\nТело STP; аргументы как у STPContainer.");
constexpr auto itp_sig = glue::static_method("TempDataObject", "ITP",
    {"interpreterType", "payload", {"interpretatorVersion", "0"}, {"compression_info", "None"}},
    "ITP(interpreterType, payload, interpretatorVersion=0, compression_info=None)\n--\n\n"
    "Тело ITP; аргументы как у ITPContainer, но interpretatorVersion по умолчанию 0.");
constexpr auto vfsd_sig = glue::static_method("TempDataObject", "VFSD",
    {"path", {"payload", "None"}, {"version", "0"}, {"created_ns", "0"}, {"updated_ns", "0"}, {"epoch", "0"},
     {"count", "None"}, {"compression_info", "None"}},
    "VFSD(path, payload=None, version=0, created_ns=0, updated_ns=0, epoch=0, count=None, "
    "compression_info=None)\n--\n\nТело VFSD; аргументы как у VFSDContainer, проверка при записи.");
constexpr auto fat_sig = glue::static_method("TempDataObject", "FATManifest",
    {"size", "part_size", "parts_count", {"payload", "None"}, {"checksum", "None"}, {"created_ns", "0"},
     {"version", "0"}, {"compression_info", "None"}},
    "FATManifest(size, part_size, parts_count, payload=None, checksum=None, created_ns=0, version=0, "
    "compression_info=None)\n--\n\nТело с манифестом FAT; аргументы и проверки как у FATManifestContainer.");
constexpr auto dmp_sig = glue::static_method("TempDataObject", "DMP",
    {"schema_name", "payload", {"version", "0"}, {"compression_info", "None"}, {"schema_kind", "0"}},
    "DMP(schema_name, payload, version=0, compression_info=None, schema_kind=0)\n--\n\n"
    "Тело DMP; аргументы и проверки как у DMPContainer.");

// This helper is shared by the STP, ITP and VFSD makers, whose readers return a finished core
// container. An empty optional means the reader already set the error. A made container is moved
// into a TempDataObject before wrapping.
template <class Native>
PyObject* wrap_made(std::optional<Native> made) {
    return made ? Class::wrap(TempDataObject(std::move(*made))) : nullptr;
}

PyObject* make_stp(PyObject*, const glue::Args<stp_sig>& args) { return wrap_made(stp_from_args(args)); }
PyObject* make_itp(PyObject*, const glue::Args<itp_sig>& args) { return wrap_made(itp_from_args(args)); }
PyObject* make_vfsd(PyObject*, const glue::Args<vfsd_sig>& args) { return wrap_made(vfsd_from_args(args)); }

// FAT goes through a checked core factory: fat_fields_from_args only checks the checksum length,
// and TempDataObject::fat_manifest applies the remaining checks. A refusal is returned as an error
// value and raised here.
PyObject* make_fat(PyObject*, const glue::Args<fat_sig>& args) {
    auto fields = fat_fields_from_args(args);
    if (!fields) return nullptr;
    auto body = TempDataObject::fat_manifest(std::move(*fields));
    return body ? Class::wrap(std::move(*body)) : glue::raise(body.error());
}

PyObject* make_dmp(PyObject*, const glue::Args<dmp_sig>& args) {
    std::optional<DmpArgs> made = dmp_args_from(args);
    if (!made) return nullptr;
    // The DmpArgs fields are moved into the checked core factory, so `made` must not be read after
    // this call.
    auto body = TempDataObject::dmp(std::move(made->schema_name), std::move(made->payload), made->version,
                                    made->compression, made->schema_kind);
    return body ? Class::wrap(std::move(*body)) : glue::raise(body.error());
}

constexpr auto deserialize_sig = glue::static_method("TempDataObject", "deserialize",
    {"data", {"unpack_container", "False"}},
    "deserialize(data, unpack_container=False)\n--\n\n"
    "Тело из байтов контейнера. Без unpack_container байты хранятся непроверенными; с ним разбираются сразу "
    "(ValueError, если не разбираются).");

PyObject* deserialize(PyObject*, const glue::Args<deserialize_sig>& args) {
    Bytes data;
    bool unpack = false;
    if (!args.convert(data, unpack)) return nullptr;
    // The work estimate for heavy_work is computed only when unpacking. Without unpacking the
    // bytes are only stored, not decoded, so the estimate is 0.
    const std::size_t work = unpack ? qzfastobjects::body::unpack_work_of(data) : 0;
    // data is captured by reference and moved inside the call; it is not used after heavy_work
    // returns.
    auto body = glue::heavy_work(work, [&] { return TempDataObject::deserialize(std::move(data), unpack); });
    return body ? Class::wrap(std::move(*body)) : glue::raise(body.error());
}

constexpr auto set_container_sig = glue::method("TempDataObject", "setContainer", {"container"},
    "setContainer($self, container)\n--\n\n"
    "Заменяет тело объектом-контейнером (копией) или байтами контейнера. None не принимается.");

PyObject* set_container(PyObject* self, const glue::Args<set_container_sig>& args) {
    // The argument is read before the instance is taken: reading it may run Python code (a
    // sequence's items), which may read this instance or let other threads read it. The
    // replacement itself runs none, so nothing slips in between it and the borrow.
    std::optional<TempDataObject> body;
    auto held = Class::borrow_exclusive_after(self, [&] {
        body = body_from_py(args[0]);
        return body.has_value();
    });
    // held is empty when the callback reports failure or the borrow is refused; either way the
    // error is already set.
    if (!held) return nullptr;
    // Reaching this line means the callback ran and returned true, so *body holds a value.
    held->set_container(std::move(*body));
    Py_RETURN_NONE;
}

constexpr auto serialize_sig = glue::method("TempDataObject", "serialize",
    "serialize($self)\n--\n\n"
    "Байты тела: None для пустого, неразобранные байты как есть, иначе запись контейнера.");

// This is an identity accessor for prepare_wire_outside and read_unpacked, which take a function
// from the class's held value to the body to work on; here the held value is the body itself.
TempDataObject& the_body(TempDataObject& body) { return body; }

PyObject* serialize(PyObject* self) {
    // This runs before the shared borrow is taken, and any failure is returned with its error set.
    if (!prepare_wire_outside<Class>(self, the_body)) return nullptr;
    auto held = Class::borrow_shared(self);
    if (!held) return nullptr;
    // An empty body serializes to None, not to empty bytes; unparsed bytes come back as they are
    // through wire_parts.
    if (held->is_empty()) Py_RETURN_NONE;
    // The parts are collected inside the lambda while `held` still borrows the body, with 0 passed
    // as the work estimate.
    return glue::planned_bytes(0, [&] { return held->wire_parts(); });
}

// This visitor runs over the body's variant. Empty and Raw give None; each container alternative
// becomes a new container object holding a copy, through container_to_py.
struct ContainerToPy {
    PyObject* operator()(const TempDataObject::Empty&) const { return Py_NewRef(Py_None); }
    PyObject* operator()(const TempDataObject::Raw&) const { return Py_NewRef(Py_None); }  // unpacked before
    template <class Native>
    PyObject* operator()(const Native& held) const { return container_to_py(held); }
};

PyObject* get_container(PyObject* self) {
    // The container and payload getters share read_unpacked and differ only in the reader kind and
    // the conversion applied to the unpacked body.
    return read_unpacked<Class>(self, the_body, ValueReader::Core, [](const TempDataObject* body) {
        return std::visit(ContainerToPy{}, body->held());
    });
}

PyObject* get_payload(PyObject* self) {
    return read_unpacked<Class>(self, the_body, kPayloadReader,
                                [](const TempDataObject* body) { return body_payload_to_py(*body); });
}

PyObject* get_is_empty(PyObject* self) {
    // This reads without unpacking, so a body holding unparsed bytes reports False.
    auto held = Class::borrow_shared(self);
    return held ? PyBool_FromLong(held->is_empty()) : nullptr;
}

PyObject* get_container_type_code(PyObject* self) {
    auto held = Class::borrow_shared(self);
    if (!held) return nullptr;
    // The result carries an error or an optional code. The error is raised, a missing code gives
    // None, and otherwise the number is returned.
    auto code = held->container_type_code();
    if (!code) return glue::raise(code.error());
    return *code ? PyLong_FromUnsignedLong(**code) : Py_NewRef(Py_None);
}

// The makers and deserialize are static methods; setContainer and serialize act on an instance.
// The empty entry ends the table.
PyMethodDef methods[] = {
    glue::method_def<stp_sig, make_stp>(),
    glue::method_def<itp_sig, make_itp>(),
    glue::method_def<vfsd_sig, make_vfsd>(),
    glue::method_def<fat_sig, make_fat>(),
    glue::method_def<dmp_sig, make_dmp>(),
    glue::method_def<deserialize_sig, deserialize>(),
    glue::method_def<set_container_sig, set_container>(),
    glue::method_def<serialize_sig, serialize>(),
    {},
};

PyGetSetDef properties[] = {
    glue::property<get_container>("container",
                                  "Новый объект-контейнер с копией тела или None для пустого; байты "
                                  "разбираются при первом чтении."),
    glue::property<get_payload>("payload",
                                "Полезная нагрузка: значение (STP, DMP), байты (ITP, FAT), список кадров "
                                "(VFSD) или None для пустого."),
    glue::property<get_is_empty>("is_empty", "True только для пустого тела; неразобранные байты не пусты."),
    glue::property<get_container_type_code>("container_type_code",
                                            "Код типа контейнера (ITP 1, STP 2, VFSD 3, FAT 4, DMP 5) или None; "
                                            "для байтов — первые два байта без разбора."),
    {},
};

}  // namespace

const glue::ClassDescription TempDataObjectClass::description = {
    "TempDataObject", "qzpyobjects.net.objects.TempDataObject", construct.doc};

// This appends the constructor, method and property slots to the caller's slot vector without
// replacing slots already there.
void TempDataObjectClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        glue::slot::constructor<construct, tdo_new>(),
        glue::slot::methods(methods),
        glue::slot::properties(properties),
    });
}

}  // namespace qzpyobjects::body
