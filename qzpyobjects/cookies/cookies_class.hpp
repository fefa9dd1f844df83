#pragma once
// Cookies and DictView: Python faces of one cookie store. Cookies reads single fields from
// the raw bytes and edits by writing new bytes; DictView is a read-only snapshot of the
// bytes a Cookies held when view() was called.

#include <optional>
#include <vector>

#include "qzfastobjects/cookies/cookie_store.hpp"
#include "qzpyobjects/glue/class_glue.hpp"

namespace qzpyobjects::cookies {

using Store = qzfastobjects::cookies::Cookies;

struct CookiesClass : glue::NativeClass<CookiesClass, Store> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

struct DictViewClass : glue::NativeClass<DictViewClass, Store> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

// The cookies argument of the Cookies constructor and of the message classes: None (or
// nullptr, for an omitted argument) gives no cookies; a Cookies shares its bytes; a dict
// (subclasses read through the dict protocol) is converted entry by entry and written as
// an fdmap. Anything else: TypeError "cookies must be a dict, Cookies or None". Empty
// optional with the error set.
std::optional<Store> extract_cookies_arg(PyObject* source);

}  // namespace qzpyobjects::cookies
