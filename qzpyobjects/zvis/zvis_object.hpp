#pragma once
// ZVISObject: the Python face of one object identity, a zvisid with its object ids and byte
// forms.

#include <cstdint>

#include "qzpyobjects/glue/class_glue.hpp"

namespace qzpyobjects::zvis {

// Only the zvisid is kept. An object id is recomputed from the zvisid and the type on every
// request, so no earlier answer can stand in for another type or an old zvisid.
struct ZvisIdentity {
    std::uint64_t zvisid = 0;
};

struct ZVISObjectClass : glue::NativeClass<ZVISObjectClass, ZvisIdentity> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

}  // namespace qzpyobjects::zvis
