#pragma once
// TypedValue: a finished typed wire value (numarray, vararray, typedmap or a 256-bit
// identifier) that Python code places in payloads as an opaque, immutable object.

#include "qzfastobjects/serialization/value.hpp"
#include "qzpyobjects/glue/class_glue.hpp"

namespace qzpyobjects::typed {

using qzfastobjects::serialization::Value;

struct TypedValueClass : glue::NativeClass<TypedValueClass, Value> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

}  // namespace qzpyobjects::typed
