// ContainerInfo: a body's container header as `await iter.header` gives it.

#include <string>
#include <string_view>

#include "qzfastobjects/container/header_records.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/members.hpp"
#include "qzpyobjects/payload/payload_classes.hpp"

namespace qzpyobjects::payload {
namespace {

using Info = ContainerInfoClass;
using qzfastobjects::container::ContainerKind;

// Only codes 1 to 5 are passed to kind_name as a ContainerKind; 0 and every code above 5 read as
// "unknown" (for example, 7 gives "unknown").
std::string_view kind_of(std::uint16_t type_code) {
    if (type_code < 1 || type_code > 5) return "unknown";
    return qzfastobjects::container::kind_name(static_cast<ContainerKind>(type_code));
}

// Each getter takes a shared borrow of the header; if the borrow fails, nullptr is passed on as
// the getter's result.
PyObject* kind(PyObject* self) {
    auto info = Info::borrow_shared(self);
    return info ? glue::new_str(kind_of(info->type_code)) : nullptr;
}

PyObject* version(PyObject* self) {
    auto info = Info::borrow_shared(self);
    return info ? PyLong_FromUnsignedLongLong(info->version) : nullptr;
}

PyObject* type_code(PyObject* self) {
    auto info = Info::borrow_shared(self);
    return info ? PyLong_FromUnsignedLong(info->type_code) : nullptr;
}

PyObject* compression(PyObject* self) {
    auto info = Info::borrow_shared(self);
    if (!info) return nullptr;
    const auto& c = info->compression;
    // Builds a 4-tuple of ints in the fixed order (on, use_map, alg, level), the order the
    // compression property's docstring promises.
    return Py_BuildValue("(BBBB)", c.on, c.use_map, c.alg, c.level);
}

// The payload begins right after the header, so the header length is the payload's offset from the
// container's start.
PyObject* payload_offset(PyObject* self) {
    auto info = Info::borrow_shared(self);
    return info ? PyLong_FromUnsignedLongLong(info->header_len) : nullptr;
}

PyObject* repr(PyObject* self) {
    auto info = Info::borrow_shared(self);
    if (!info) return nullptr;
    // The kind is not quoted; type_code 9, version 2 and header_len 64 give
    // ContainerInfo(kind=unknown, version=2, payload_offset=64).
    std::string text = "ContainerInfo(kind=" + std::string(kind_of(info->type_code)) +
                       ", version=" + std::to_string(info->version) +
                       ", payload_offset=" + std::to_string(info->header_len) + ")";
    return glue::new_str(text);
}

// None of the properties has a setter, which keeps the object read-only; the empty entry ends the
// table.
PyGetSetDef properties[] = {
    glue::property<kind>("kind", "Вид контейнера: «itp», «stp», «vfsd», «fat», «dmp» или «unknown»."),
    glue::property<version>("version",
                            "Версия из заголовка контейнера (для ITP — interpretatorVersion)."),
    glue::property<type_code>("type_code", "Код типа контейнера: 1 ITP, 2 STP, 3 VFSD, 4 FAT, 5 DMP."),
    glue::property<compression>("compression", "Сжатие полезной нагрузки: кортеж (on, use_map, alg, level)."),
    glue::property<payload_offset>("payload_offset",
                                   "Длина заголовка в байтах: смещение полезной нагрузки от начала контейнера."),
    {},
};

}  // namespace

const glue::ClassDescription ContainerInfoClass::description = {
    "ContainerInfo", "qzpyobjects.net.objects.ContainerInfo",
    "Заголовок контейнера тела сообщения: вид и код типа, версия, смещение полезной нагрузки и "
    "сжатие. Результат await iter.header; объект неизменяем."};

void ContainerInfoClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        glue::slot::repr<repr>(),
        glue::slot::properties(properties),
    });
}

}  // namespace qzpyobjects::payload
