#pragma once
// CommandObject: the Python face of a response command.

#include <optional>

#include "qzfastobjects/tools/command_value.hpp"
#include "qzpyobjects/glue/class_glue.hpp"

namespace qzpyobjects::commands {

using qzfastobjects::tools::CommandValue;

struct CommandObjectClass : glue::NativeClass<CommandObjectClass, CommandValue> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

// bool, int (unsigned 64-bit), str or bytes; anything else is TypeError
// "Command must be str, int, bool or bytes". Empty optional with the error set.
std::optional<CommandValue> command_value_from_py(PyObject* object);

// Bool -> True/False, Int -> int, Str -> str, Bytes -> bytes.
PyObject* cmdvalue_to_py(const CommandValue& value);

}  // namespace qzpyobjects::commands
