#include <utility>

#include "qzfastobjects/cookies/cookie_entries.hpp"
#include "qzpyobjects/conversion/py_to_value.hpp"
#include "qzpyobjects/cookies/cookies_class.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/panic.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::cookies {
namespace {

using glue::Ref;
using qzfastobjects::serialization::Map;
using qzfastobjects::serialization::Value;

// Every key, then its value, in the dict's own order; the first failure is raised and
// nothing is built. A dict that changes under the walk (a conversion may run Python code)
// is an internal fault, as it would be for any iteration over it.
std::optional<Map> cookie_dict_to_pairs(PyObject* dict) {
    const Py_ssize_t size = PyDict_Size(dict);
    Py_ssize_t remaining = size;
    Py_ssize_t position = 0;
    Map pairs;
    pairs.reserve(static_cast<std::size_t>(size));
    for (;;) {
        if (PyDict_Size(dict) != size) glue::panic("dictionary changed size during iteration");
        if (remaining < 0) glue::panic("dictionary keys changed during iteration");
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        if (!PyDict_Next(dict, &position, &key, &value)) break;
        --remaining;
        const Ref held_key = Ref::borrow(key), held_value = Ref::borrow(value);
        auto& pair = pairs.emplace_back();
        if (!conversion::py_to_value(held_key.get(), 0, pair.first) ||
            !conversion::py_to_value(held_value.get(), 0, pair.second))
            return std::nullopt;
    }
    return pairs;
}

}  // namespace

std::optional<Store> extract_cookies_arg(PyObject* source) {
    if (source == nullptr || source == Py_None) return Store();
    if (CookiesClass::check(source)) return *CookiesClass::plain_shared(source);
    if (!PyDict_Check(source)) {
        PyErr_SetString(PyExc_TypeError, "cookies must be a dict, Cookies or None");
        return std::nullopt;
    }
    std::optional<Map> pairs = cookie_dict_to_pairs(source);
    if (!pairs) return std::nullopt;
    auto store = qzfastobjects::cookies::encode_cookies_fdmap(std::move(*pairs));
    if (!store) {
        glue::raise(store.error());
        return std::nullopt;
    }
    return std::move(store).value();
}

}  // namespace qzpyobjects::cookies
