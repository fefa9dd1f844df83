/*
 * Defines the TypedValue Python class: its name, its docstring and a repr that labels the wrapped
 * core Value by kind. The label is found by checking for U256 first, then BigInt, then the
 * extension code of an Ext. Any other value reads as "typed".
 */
#include "qzpyobjects/typed/typed_value.hpp"

#include "qzfastobjects/serialization/ext_code.hpp"

namespace qzpyobjects::typed {
namespace {

using Class = TypedValueClass;
namespace ser = qzfastobjects::serialization;
namespace ext_code = qzfastobjects::serialization::ext_code;

// An Ext whose code is none of the four listed falls out of the switch, and it, like any other
// alternative, gets the generic label "typed".
const char* kind_name(const Value& value) {
    if (value.is<ser::U256>()) return "u256";
    if (value.is<ser::BigInt>()) return "bigint";
    if (const auto* ext = value.get_if<ser::Ext>()) {
        switch (ext->code) {
            case ext_code::kNumArray: return "num_array";
            case ext_code::kVarArraySeq: return "var_array/seq";
            case ext_code::kVarArrayDir: return "var_array/dir";
            case ext_code::kTypedMap: return "typed_map";
            default: break;
        }
    }
    return "typed";
}

PyObject* typed_value_repr(PyObject* self) {
    // The label is a static string, so %s formats it directly and nothing needs freeing.
    return PyUnicode_FromFormat("<TypedValue %s>", kind_name(Class::value(self)));
}

}  // namespace

const glue::ClassDescription TypedValueClass::description = {
    "TypedValue", "qzpyobjects._qzobjects.TypedValue",
    "Готовое значение ядра с типом расширения от 31 до 36: типизированный массив, карта или "
    "256-битный идентификатор.\n\n"
    "Создаётся функциями num_array, var_array, typed_map и u256 и после создания не меняется. "
    "Когда объект попадает в полезную нагрузку, py_to_value копирует внутреннее значение как есть, "
    "не преобразуя его заново."};

void TypedValueClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.push_back(glue::slot::repr<typed_value_repr>());
}

}  // namespace qzpyobjects::typed
