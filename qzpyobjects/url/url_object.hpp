#pragma once
// Url: the Python face of one core URL, with its parts as properties, its text forms and the
// IPv6 text helpers.

#include <string>
#include <vector>

#include "qzfastobjects/url/url.hpp"
#include "qzpyobjects/glue/class_glue.hpp"

namespace qzpyobjects::url {

struct UrlClass : glue::NativeClass<UrlClass, qzfastobjects::url::Url> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

// The OR of the parts named exactly ("transport", "route", "scheme", "hostname", "path",
// "params", "fragment"); other names add nothing.
qzfastobjects::url::UrlPartFlags url_part_flags(const std::vector<std::string>& names);

}  // namespace qzpyobjects::url
