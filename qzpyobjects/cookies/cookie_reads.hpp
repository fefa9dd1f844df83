#pragma once
// What Cookies and DictView read from a cookie store, as Python objects. Values come back
// through cookie_value_to_py (the first of equal keys wins at every level, embedded fdmaps
// become dicts); damage the core reports becomes ValueError.

#include <string_view>

#include "qzfastobjects/cookies/cookie_store.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::cookies {

using Store = qzfastobjects::cookies::Cookies;

// The distinct string keys as a new list of str.
PyObject* cookie_keys_list(const Store& store);

// The whole map as a new dict: keys of every kind, the first of equal keys kept (later
// ones are not even converted). Bytes that do not decode give {}.
PyObject* cookies_to_dict(const Store& store);

// The value under `key`, or a new reference to `absent` when there is none.
PyObject* cookie_field_or(const Store& store, std::string_view key, PyObject* absent);

// c[key]: the value, or KeyError with the key text.
PyObject* cookie_item(const Store& store, std::string_view key);

// key in c: 1 or 0, -1 with ValueError when the bytes on the way are damaged.
int cookie_contains(const Store& store, std::string_view key);

// "Cookies(" or "DictView(" + repr of the dict + ")".
PyObject* cookies_repr(const Store& store, const char* class_name);

}  // namespace qzpyobjects::cookies
