/*
 * Defines DictView, a read-only Python type over a cookie Store. It offers get, typed getters,
 * get_path, to_value, keys and repr, plus the mapping slots from MapMembers. Every read borrows
 * the store shared and decodes from its bytes. The typed getters are one template instantiated
 * with a kind test and a converter: get_map uses cookie_value_to_py, and the others use
 * value_to_py.
 */
#include <string>
#include <string_view>
#include <vector>

#include "qzfastobjects/cookies/cookie_path.hpp"
#include "qzpyobjects/conversion/value_to_py.hpp"
#include "qzpyobjects/cookies/cookie_reads.hpp"
#include "qzpyobjects/cookies/cookies_class.hpp"
#include "qzpyobjects/cookies/map_members.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/members.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::cookies {
namespace {

using namespace glue;
using Class = DictViewClass;
using Members = MapMembers<Class>;
using qzfastobjects::serialization::Kind;
using qzfastobjects::serialization::Value;

constexpr auto get_sig = glue::method("DictView", "get", {"key", {"default", "None"}},
    "get($self, key, default=None)\n--\n\nЗначение по ключу верхнего уровня или default, если ключа нет.");

// A typed getter answers only for the kinds it accepts; any other value gives `default`.
// `Convert` makes the Python object of an accepted value, or nullptr with the error set.
template <const auto& Sig, bool (*Accepts)(Kind), PyObject* (*Convert)(const Value&)>
PyObject* typed_get(PyObject* self, const Args<Sig>& args) {
    auto store = Class::borrow_shared(self);
    std::string_view key;
    // fallback is borrowed from the arguments, so each return of it takes a new reference.
    PyObject* fallback = Py_None;
    if (!store || !args.convert(key, fallback)) return nullptr;
    const auto field = store->field(key);
    if (!field) return glue::raise(field.error());
    // A field failure is raised. An absent key, or a value of a kind the getter does not accept,
    // returns the default before any conversion.
    if (!*field || !Accepts((*field)->kind())) return Py_NewRef(fallback);
    // A conversion error is raised, not swapped for the default, so an extension code that
    // ext_to_py rejects ends get_map with its error.
    Ref converted = Ref::steal(Convert(**field));
    if (!converted) return nullptr;
    // An extension value counts as a map only when it converts to a dict (fdmap, typedmap).
    if ((*field)->kind() == Kind::Ext && !PyDict_Check(converted.get())) return Py_NewRef(fallback);
    return converted.release();
}

constexpr bool is_str(Kind kind) { return kind == Kind::Str; }
// Int, UInt and BigInt all count. Bool is a kind of its own, so get_int returns the default for a
// bool.
constexpr bool is_int(Kind kind) { return kind == Kind::Int || kind == Kind::UInt || kind == Kind::BigInt; }
constexpr bool is_bool(Kind kind) { return kind == Kind::Bool; }
constexpr bool is_bytes(Kind kind) { return kind == Kind::Bin; }
// Only Float counts; an Int field gives the default rather than a converted float.
constexpr bool is_float(Kind kind) { return kind == Kind::Float; }
// Ext passes this test only provisionally; typed_get drops it unless the conversion yields a dict.
constexpr bool is_map(Kind kind) { return kind == Kind::Map || kind == Kind::Ext; }

constexpr auto get_str_sig = glue::method("DictView", "get_str", {"key", {"default", "None"}},
    "get_str($self, key, default=None)\n--\n\nСтрока по ключу или default, если ключа нет или значение не строка.");
constexpr auto get_int_sig = glue::method("DictView", "get_int", {"key", {"default", "None"}},
    "get_int($self, key, default=None)\n--\n\nЦелое по ключу или default, если ключа нет или значение не целое "
    "(bool целым не считается).");
constexpr auto get_map_sig = glue::method("DictView", "get_map", {"key", {"default", "None"}},
    "get_map($self, key, default=None)\n--\n\nКарта по ключу как dict (вложенный fdmap тоже) или default.");
constexpr auto get_bytes_sig = glue::method("DictView", "get_bytes", {"key", {"default", "None"}},
    "get_bytes($self, key, default=None)\n--\n\nБайты по ключу или default, если ключа нет или значение не байты.");
constexpr auto get_bool_sig = glue::method("DictView", "get_bool", {"key", {"default", "None"}},
    "get_bool($self, key, default=None)\n--\n\nbool по ключу или default, если ключа нет или значение не bool.");
constexpr auto get_float_sig = glue::method("DictView", "get_float", {"key", {"default", "None"}},
    "get_float($self, key, default=None)\n--\n\nfloat по ключу или default; целые в float не превращаются.");

constexpr auto get_path_sig = glue::method("DictView", "get_path", {"path", {"default", "None"}},
    "get_path($self, path, default=None)\n--\n\n"
    "Значение по пути ключей через вложенные карты или default, если пути нет.");

PyObject* get_path(PyObject* self, const Args<get_path_sig>& args) {
    auto store = Class::borrow_shared(self);
    std::vector<std::string> path;
    PyObject* fallback = Py_None;
    if (!store || !args.convert(path, fallback)) return nullptr;
    // These views point into `path`, which outlives the walk.
    const std::vector<std::string_view> keys(path.begin(), path.end());
    // The walk runs over the raw bytes. When it yields nothing the default comes back; a found
    // value converts with the first-wins rule.
    const auto value = qzfastobjects::cookies::cookie_path_bytes(store->bytes(), keys);
    return value ? conversion::cookie_value_to_py(*value) : Py_NewRef(fallback);
}

constexpr auto to_value_sig = glue::method("DictView", "to_value",
    "to_value($self)\n--\n\nВся карта как dict; из равных ключей берётся первый.");

PyObject* to_value(PyObject* self) {
    auto store = Class::borrow_shared(self);
    // Uses the same conversion as Cookies.to_dict.
    return store ? cookies_to_dict(*store) : nullptr;
}

constexpr auto keys_sig = glue::method("DictView", "keys",
    "keys($self)\n--\n\nСписок различных строковых ключей верхнего уровня в порядке первого появления.");

PyObject* view_repr(PyObject* self) {
    auto store = Class::borrow_shared(self);
    return store ? cookies_repr(*store, "DictView") : nullptr;
}

// Each typed getter pairs its kind test with a converter. get_map alone keeps the first-wins rule
// in nested maps.
PyMethodDef methods[] = {
    glue::method_def<get_sig, Members::get<get_sig>>(),
    glue::method_def<get_str_sig, typed_get<get_str_sig, is_str, conversion::value_to_py>>(),
    glue::method_def<get_int_sig, typed_get<get_int_sig, is_int, conversion::value_to_py>>(),
    glue::method_def<get_map_sig, typed_get<get_map_sig, is_map, conversion::cookie_value_to_py>>(),
    glue::method_def<get_bytes_sig, typed_get<get_bytes_sig, is_bytes, conversion::value_to_py>>(),
    glue::method_def<get_bool_sig, typed_get<get_bool_sig, is_bool, conversion::value_to_py>>(),
    glue::method_def<get_float_sig, typed_get<get_float_sig, is_float, conversion::value_to_py>>(),
    glue::method_def<get_path_sig, get_path>(),
    glue::method_def<to_value_sig, to_value>(),
    glue::method_def<keys_sig, Members::keys>(),
    {},
};

}  // namespace

// add_slots lists no constructor; the docstring names Cookies.view() as the way instances are
// made.
const glue::ClassDescription DictViewClass::description = {
    "DictView", "qzpyobjects.net.objects.DictView",
    "Неизменяемый снимок cookie-байтов с типизированными чтениями и чтением по пути ключей. "
    "Создаётся только методом Cookies.view()."};

void DictViewClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        glue::slot::repr<view_repr>(),
        glue::slot::methods(methods),
    });
    // The mapping slots come from the same MapMembers template that Cookies uses.
    Members::add_map_slots(slots);
}

}  // namespace qzpyobjects::cookies
