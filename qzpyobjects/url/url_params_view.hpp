#pragma once
// UrlParams: a live view of one Url's query parameters, read and edited as typed values.

#include <vector>

#include "qzpyobjects/glue/class_glue.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::url {

// The view holds the Url object itself, never a copy: every member reads or edits that
// Url's parameters at the moment of the call, so all views of one Url agree.
struct UrlParamsView {
    glue::Ref url;  // a UrlClass instance
};

struct UrlParamsClass : glue::NativeClass<UrlParamsClass, UrlParamsView> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
    // A new view of `url` (a UrlClass instance).
    static PyObject* of(PyObject* url) { return wrap(UrlParamsView{glue::Ref::borrow(url)}); }
};

}  // namespace qzpyobjects::url
