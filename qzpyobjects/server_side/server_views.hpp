#pragma once
// QzClientView and QzObjectView: live views of one QZRequest for server-side code. A view
// holds only a strong reference to its request and reads (or, for two client fields, writes)
// the request's identity and cookie bytes anew on every access; it holds no borrow between
// calls.

#include <vector>

#include "qzpyobjects/glue/class_glue.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::server_side {

struct QzClientViewClass : glue::NativeClass<QzClientViewClass, glue::Ref> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

struct QzObjectViewClass : glue::NativeClass<QzObjectViewClass, glue::Ref> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

}  // namespace qzpyobjects::server_side
