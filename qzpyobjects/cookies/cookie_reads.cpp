/*
 * Reads a cookie store into Python objects: its string keys as a list, the whole map as a dict,
 * one field with a default or KeyError, and membership. Fields come from Store::field, which can
 * either fail or find nothing. Failures are raised through glue::raise, and found values convert
 * with cookie_value_to_py.
 */
#include "qzpyobjects/cookies/cookie_reads.hpp"

#include <string>

#include "qzfastobjects/cookies/cookie_keys.hpp"
#include "qzfastobjects/cookies/decode_cookies.hpp"
#include "qzpyobjects/conversion/value_to_py.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::cookies {

using glue::Ref;
using qzfastobjects::serialization::Value;

PyObject* cookie_keys_list(const Store& store) {
    const auto keys = qzfastobjects::cookies::cookie_keys(store);
    Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(keys.size())));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        PyObject* text = glue::new_str(keys[i]);
        if (!text) return nullptr;
        PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), text);
    }
    return list.release();
}

PyObject* cookies_to_dict(const Store& store) {
    const auto entries = qzfastobjects::cookies::cookies_entries(store);
    Ref dict = Ref::steal(PyDict_New());
    if (!dict) return nullptr;
    for (const auto& [key, value] : entries) {
        // Top-level keys convert with value_to_py. As in nested maps, a key equal to one already
        // in the dict is skipped before its value is converted.
        Ref py_key = Ref::steal(conversion::value_to_py(key));
        if (!py_key) return nullptr;
        const int present = PyDict_Contains(dict.get(), py_key.get());
        if (present < 0) return nullptr;
        if (present) continue;
        Ref py_value = Ref::steal(conversion::cookie_value_to_py(value));
        if (!py_value || PyDict_SetItem(dict.get(), py_key.get(), py_value.get()) < 0) return nullptr;
    }
    return dict.release();
}

PyObject* cookie_field_or(const Store& store, std::string_view key, PyObject* absent) {
    // field has two layers: the outer one fails on damage the core reports, and the inner one is
    // empty when the key is missing.
    const auto field = store.field(key);
    if (!field) return glue::raise(field.error());
    if (!*field) return Py_NewRef(absent);
    return conversion::cookie_value_to_py(**field);
}

PyObject* cookie_item(const Store& store, std::string_view key) {
    const auto field = store.field(key);
    if (!field) return glue::raise(field.error());
    if (!*field) {
        Ref text = Ref::steal(glue::new_str(key));
        // If new_str fails, its own error stays set instead of KeyError.
        if (text) PyErr_SetObject(PyExc_KeyError, text.get());
        return nullptr;
    }
    return conversion::cookie_value_to_py(**field);
}

int cookie_contains(const Store& store, std::string_view key) {
    const auto field = store.field(key);
    if (!field) {
        glue::raise(field.error());
        return -1;
    }
    return field->has_value() ? 1 : 0;
}

PyObject* cookies_repr(const Store& store, const char* class_name) {
    Ref dict = Ref::steal(cookies_to_dict(store));
    // %R inserts the dict's repr. A failed conversion to a dict ends the repr with that
    // conversion's error.
    return dict ? PyUnicode_FromFormat("%s(%R)", class_name, dict.get()) : nullptr;
}

}  // namespace qzpyobjects::cookies
