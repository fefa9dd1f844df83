/*
 * Builds DomainMatcherDict from a dict mapping str to signed 64-bit integers, and looks a domain
 * up in it. The constructor first checks the argument with DictArg, then walks it with
 * fill_from_dict, adding each entry to a core DomainValueMap in the dict's order. If any
 * conversion fails, the partly filled map is dropped and nullptr is returned. match takes a shared
 * borrow and gives the core lookup's value as an int, or None when nothing is found.
 */
#include <cstdint>
#include <optional>
#include <string_view>

#include "qzpyobjects/domain/domain_classes.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/members.hpp"
#include "qzpyobjects/glue/dict_walk.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::domain {
namespace {

using Class = DomainMatcherDictClass;

// The pattern_map argument: a dict or dict subclass, walked through the dict's own storage.
struct DictArg {
    // No reference is taken, so the pointer is valid only for the duration of the constructor
    // call.
    PyObject* dict = nullptr;  // borrowed from the call's arguments
};

// PyDict_Check also accepts subclasses. Any other object gets the downcast error naming "dict".
bool convert(PyObject* object, DictArg& out) {
    if (!PyDict_Check(object)) {
        glue::set_downcast_error(object, "dict");
        return false;
    }
    out.dict = object;
    return true;
}

// Keys are str, values signed 64-bit integers; their conversion errors carry no note. A value
// converts through __index__, which may run code that changes the dict: that is a fault.
bool fill_from_dict(PyObject* dict, core::DomainValueMap& map) {
    // walk_dict stops at the first false. The key is converted before its value, so a bad key is
    // reported even when the value is also bad.
    return glue::walk_dict(dict, [&](PyObject* key, PyObject* value) {
        std::string_view text;
        std::int64_t number = 0;
        if (!glue::convert(key, text) || !glue::convert(value, number)) return false;
        map.add(text, number);
        return true;
    });
}

constexpr auto construct = glue::constructor("DomainMatcherDict", {"pattern_map"},
    "DomainMatcherDict(pattern_map)\n--\n\n"
    "Соответствие точных имён и шаблонов целым числам: какое число даёт домену первая подходящая "
    "запись.\n\n"
    "pattern_map — dict от str к int (знаковое 64-битное). Ключ, в котором есть «*», — шаблон "
    "(синтаксис как у DomainMatcher), любой другой — точное имя. Шаблоны компилируются при создании "
    "объекта и хранятся в порядке словаря.");

// The object is wrapped only after every entry has converted. A failure in fill_from_dict leaves
// no object behind.
PyObject* dict_new(PyTypeObject* type, const glue::Args<construct>& args) {
    DictArg pattern_map;
    if (!args.convert(pattern_map)) return nullptr;
    core::DomainValueMap map;
    if (!fill_from_dict(pattern_map.dict, map)) return nullptr;
    return Class::wrap_of_type(type, std::move(map));
}

constexpr auto match_sig = glue::method("DomainMatcherDict", "match", {"domain"},
    "match($self, domain)\n--\n\n"
    "Значение точного ключа, равного домену; иначе значение первого в порядке словаря шаблона, "
    "с которым домен совпадает; иначе None.");

// A shared borrow is enough because the lookup does not change the map. For example, a found value
// of 5 returns int 5, and std::nullopt returns None.
PyObject* match(PyObject* self, const glue::Args<match_sig>& args) {
    auto map = Class::borrow_shared(self);
    std::string_view domain;
    if (!map || !args.convert(domain)) return nullptr;
    const std::optional<std::int64_t> found = core::domain_matcher_dict_lookup(*map, domain);
    // Py_RETURN_NONE returns a new reference to None.
    if (!found) Py_RETURN_NONE;
    return PyLong_FromLongLong(*found);
}

PyMethodDef methods[] = {
    glue::method_def<match_sig, match>(),
    {},
};

}  // namespace

const glue::ClassDescription DomainMatcherDictClass::description = {
    "DomainMatcherDict", "qzpyobjects.net.tools.DomainMatcherDict", construct.doc};

// Adds both the constructor slot and the method table.
void DomainMatcherDictClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        glue::slot::constructor<construct, dict_new>(),
        glue::slot::methods(methods),
    });
}

}  // namespace qzpyobjects::domain
