/*
 * Defines the Python Cookies type over a cookie Store. Reads (field, to_dict, view, wire_bytes,
 * repr, equality) borrow the store shared. Edits (set, splice_set, set_path) convert their
 * arguments in a callback given to borrow_exclusive_after, then apply the core edit and raise its
 * error if it fails. get, keys and the mapping slots come from MapMembers, and add_slots joins
 * them to this file's constructor, repr, comparison and method table.
 */
#include "qzpyobjects/cookies/cookies_class.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qzfastobjects/cookies/cookie_edits.hpp"
#include "qzpyobjects/conversion/py_to_value.hpp"
#include "qzpyobjects/cookies/cookie_reads.hpp"
#include "qzpyobjects/cookies/map_members.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/members.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::cookies {
namespace {

using namespace glue;
using Class = CookiesClass;
using Members = MapMembers<Class>;
using qzfastobjects::serialization::Value;

// The text follows CPython's text-signature form, name(args) followed by a line of --, so help()
// and inspect can read the signature; source defaults to None.
constexpr auto construct = glue::constructor("Cookies", {{"source", "None"}},
    "Cookies(source=None)\n--\n\n"
    "Cookie-карта сообщения поверх её сырых байтов: значения декодируются из байтов при каждом "
    "чтении, правки пишут новые байты. source: None, dict или Cookies (байты Cookies разделяются).");

// The conversion's own errors are raised as they are, without the argument note.
PyObject* cookies_new(PyTypeObject* type, const Args<construct>& args) {
    std::optional<Store> store = extract_cookies_arg(args[0]);
    // wrap_of_type builds the instance for `type`, which may be a subclass of Cookies.
    return store ? Class::wrap_of_type(type, std::move(*store)) : nullptr;
}

constexpr auto field_sig = glue::method("Cookies", "field", {"key"},
    "field($self, key)\n--\n\nЗначение по ключу верхнего уровня или None, если ключа нет.");

PyObject* field(PyObject* self, const Args<field_sig>& args) {
    auto store = Class::borrow_shared(self);
    std::string_view key;
    // The key converts to a string_view over the argument. A missing key gives a new reference to
    // None.
    if (!store || !args.convert(key)) return nullptr;
    return cookie_field_or(*store, key, Py_None);
}

constexpr auto get_sig = glue::method("Cookies", "get", {"key", {"default", "None"}},
    "get($self, key, default=None)\n--\n\nЗначение по ключу верхнего уровня или default, если ключа нет.");

// set and splice_set are one edit. The value becomes a core value first; the edit itself
// then applies it to the bytes held at that moment.
template <const auto& Sig>
PyObject* set_field(PyObject* self, const Args<Sig>& args) {
    std::string_view key;
    Value value;
    auto store = Class::borrow_exclusive_after(self, [&] {
        // Both conversions finish before the edit. If either fails, the store comes back empty and
        // nullptr returns with the conversion's error.
        return args.template convert_one<0>(key) && conversion::py_to_value(args[1], 0, value);
    });
    if (!store) return nullptr;
    // cookie_set_field works on the bytes the store holds at this moment; a failed edit is raised.
    auto edited = qzfastobjects::cookies::cookie_set_field(*store, key, std::move(value));
    if (!edited) return glue::raise(edited.error());
    Py_RETURN_NONE;
}

constexpr auto set_sig = glue::method("Cookies", "set", {"key", "value"},
    "set($self, key, value)\n--\n\n"
    "Записывает значение под ключом верхнего уровня: первое вхождение ключа получает новое "
    "значение, отсутствующий ключ добавляется в конец. Байты становятся fdmap.");

constexpr auto splice_set_sig = glue::method("Cookies", "splice_set", {"key", "value"},
    "splice_set($self, key, value)\n--\n\nТо же, что set: записывает значение под ключом верхнего уровня.");

constexpr auto set_path_sig = glue::method("Cookies", "set_path", {"path", "value"},
    "set_path($self, path, value)\n--\n\n"
    "Записывает значение по пути ключей (последовательность str), создавая или заменяя "
    "вложенные карты по пути.");

PyObject* set_path(PyObject* self, const Args<set_path_sig>& args) {
    std::vector<std::string> path;
    Value value;
    auto store = Class::borrow_exclusive_after(self, [&] {
        return args.convert_one<0>(path) && conversion::py_to_value(args[1], 0, value);
    });
    if (!store) return nullptr;
    // These views point into `path`, which lives until the end of the call, so the core edit reads
    // live text.
    const std::vector<std::string_view> segments(path.begin(), path.end());
    auto edited = qzfastobjects::cookies::cookie_set_path(*store, segments, std::move(value));
    if (!edited) return glue::raise(edited.error());
    Py_RETURN_NONE;
}

constexpr auto view_sig = glue::method("Cookies", "view",
    "view($self)\n--\n\nDictView: снимок текущих байтов, который не видит последующих правок.");

PyObject* view(PyObject* self) {
    auto store = Class::borrow_shared(self);
    // The DictView is built from the store as it stands; later edits to this Cookies do not reach
    // it.
    return store ? DictViewClass::wrap(*store) : nullptr;
}

constexpr auto wire_bytes_sig = glue::method("Cookies", "wire_bytes",
    "wire_bytes($self)\n--\n\nСырые байты cookies в том виде, в каком они хранятся, или None, если их нет.");

PyObject* wire_bytes(PyObject* self) {
    auto store = Class::borrow_shared(self);
    if (!store) return nullptr;
    // A store with no bytes reports None, not b''.
    if (store->empty()) Py_RETURN_NONE;
    return new_bytes(store->bytes());
}

constexpr auto keys_sig = glue::method("Cookies", "keys",
    "keys($self)\n--\n\nСписок различных строковых ключей верхнего уровня в порядке первого появления.");

constexpr auto to_dict_sig = glue::method("Cookies", "to_dict",
    "to_dict($self)\n--\n\nВся карта как dict; из равных ключей берётся первый.");

PyObject* to_dict(PyObject* self) {
    auto store = Class::borrow_shared(self);
    return store ? cookies_to_dict(*store) : nullptr;
}

PyObject* cookies_repr_slot(PyObject* self) {
    auto store = Class::borrow_shared(self);
    return store ? cookies_repr(*store, "Cookies") : nullptr;
}

// Equal bytes are equal cookies at once; otherwise the first-wins dicts decide, so a
// Cookies also equals a plain dict of the same content. The dicts are compared with nothing
// held: the comparison may run the other side's own code.
PyObject* equals(PyObject* self, PyObject* other) {
    Ref mine, theirs;
    {
        auto store = Class::borrow_shared(self);
        if (!store) return nullptr;
        if (Class::check(other)) {
            auto other_store = Class::plain_shared(other);
            const auto a = store->bytes(), b = other_store->bytes();
            // Empty bytes never take the shortcut: two empty stores go on to compare {} with {}.
            if (!a.empty() && std::ranges::equal(a, b)) Py_RETURN_TRUE;
            mine = Ref::steal(cookies_to_dict(*store));
            if (!mine) return nullptr;
            // If this conversion fails, theirs stays empty and the check below returns nullptr
            // with that error.
            theirs = Ref::steal(cookies_to_dict(*other_store));
        } else {
            mine = Ref::steal(cookies_to_dict(*store));
            // Any other object, dict or not, is compared against this store's first-wins dict, and
            // Python's equality protocol decides.
            theirs = Ref::borrow(other);
        }
    }
    if (!mine || !theirs) return nullptr;
    Ref result = Ref::steal(PyObject_RichCompare(mine.get(), theirs.get(), Py_EQ));
    const int truth = result ? PyObject_IsTrue(result.get()) : -1;
    // PyObject_IsTrue turns whatever object the comparison returned into 0 or 1; -1 means it
    // raised.
    return truth < 0 ? nullptr : PyBool_FromLong(truth);
}

PyObject* cookies_richcompare(PyObject* self, PyObject* other, int op) {
    if (op == Py_EQ) return equals(self, other);
    // Ordering comparisons are left to the other operand, and then to Python's TypeError.
    if (op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
    // Through the full protocol, so that the other side's own __eq__ has its say.
    Ref result = Ref::steal(PyObject_RichCompare(self, other, Py_EQ));
    const int truth = result ? PyObject_IsTrue(result.get()) : -1;
    return truth < 0 ? nullptr : PyBool_FromLong(!truth);
}

// The method table ends with the empty sentinel entry CPython requires. get and keys come from
// MapMembers, and set and splice_set share one template.
PyMethodDef methods[] = {
    glue::method_def<field_sig, field>(),
    glue::method_def<get_sig, Members::get<get_sig>>(),
    glue::method_def<set_sig, set_field<set_sig>>(),
    glue::method_def<splice_set_sig, set_field<splice_set_sig>>(),
    glue::method_def<set_path_sig, set_path>(),
    glue::method_def<view_sig, view>(),
    glue::method_def<wire_bytes_sig, wire_bytes>(),
    glue::method_def<keys_sig, Members::keys>(),
    glue::method_def<to_dict_sig, to_dict>(),
    {},
};

}  // namespace

// Holds the short name, the qualified module path and the docstring, which is the constructor's
// text with its signature.
const glue::ClassDescription CookiesClass::description = {
    "Cookies", "qzpyobjects.net.objects.Cookies", construct.doc};

void CookiesClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        glue::slot::constructor<construct, cookies_new>(),
        glue::slot::repr<cookies_repr_slot>(),
        glue::slot::richcompare<cookies_richcompare>(),
        glue::slot::methods(methods),
    });
    // MapMembers adds the mapping slots after this type's own slots.
    Members::add_map_slots(slots);
}

}  // namespace qzpyobjects::cookies
