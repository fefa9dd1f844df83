/*
 * Converts Python objects to CommandValue and back, choosing the alternative from the Python type.
 */
#include "qzpyobjects/commands/command_object.hpp"

#include "qzpyobjects/conversion/py_scalars.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::commands {

std::optional<CommandValue> command_value_from_py(PyObject* object) {
    // bool is tested by exact type before int because bool is an int subclass; otherwise True
    // would become the integer 1.
    if (Py_TYPE(object) == &PyBool_Type) return CommandValue::from_bool(object == Py_True);
    if (PyLong_Check(object)) {
        unsigned long long number = PyLong_AsUnsignedLongLong(object);
        // -1 cast to unsigned is both the error sentinel and a valid value (2^64−1), so
        // PyErr_Occurred tells them apart. Negative or oversized ints fail here.
        if (number == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return std::nullopt;
        return CommandValue::from_int(number);
    }
    if (PyUnicode_Check(object)) {
        std::string text;
        // A str subclass is read through str_text with no failure check; only an exact str goes
        // through exact_str_text, whose failure is returned.
        if (Py_TYPE(object) != &PyUnicode_Type) return CommandValue::from_str(conversion::str_text(object));
        if (!conversion::exact_str_text(object, text)) return std::nullopt;
        return CommandValue::from_str(std::move(text));
    }
    if (PyBytes_Check(object)) {
        const char* data = PyBytes_AsString(object);
        return CommandValue::from_bytes(qzfastobjects::common::Bytes(data, data + PyBytes_Size(object)));
    }
    PyErr_SetString(PyExc_TypeError, "Command must be str, int, bool or bytes");
    return std::nullopt;
}

PyObject* cmdvalue_to_py(const CommandValue& value) {
    if (const bool* flag = value.if_bool()) return PyBool_FromLong(*flag);
    if (const std::uint64_t* number = value.if_int()) return PyLong_FromUnsignedLongLong(*number);
    if (const std::string* text = value.if_str()) return glue::new_str(*text);
    return glue::new_bytes(*value.if_bytes());
}

}  // namespace qzpyobjects::commands
