/*
 * Exposes the core CommandValue to Python as CommandObject. Construction converts a bool, int, str
 * or bytes into a CommandValue. Every slot and member after that takes a shared borrow and either
 * converts the value back with cmdvalue_to_py or asks the core value through is_ok, fmt,
 * serializable or is_registry_path. Truth value, ok, str and repr all come from that one value,
 * while equality compares Python forms.
 */
#include "qzpyobjects/commands/command_object.hpp"

#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/members.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::commands {
namespace {

using namespace glue;
using Class = CommandObjectClass;

constexpr auto construct = glue::constructor("CommandObject", {"value"},
    "CommandObject(value)\n--\n\nКоманда ответа: статус, который он сообщает (bool, int, str или bytes).");

// The value's own errors are raised as they are, without the argument note.
PyObject* command_new(PyTypeObject* type, const Args<construct>& args) {
    std::optional<CommandValue> value = command_value_from_py(args[0]);
    // An empty optional means command_value_from_py has already set TypeError, or the error from
    // converting an int.
    return value ? Class::wrap_of_type(type, std::move(*value)) : nullptr;
}

PyObject* get_value(PyObject* self) {
    auto command = Class::borrow_shared(self);
    return command ? cmdvalue_to_py(*command) : nullptr;
}

PyObject* get_ok(PyObject* self) {
    auto command = Class::borrow_shared(self);
    return command ? PyBool_FromLong(command->is_ok()) : nullptr;
}

int command_bool(PyObject* self) {
    auto command = Class::borrow_shared(self);
    // Following the nb_bool convention, -1 signals a failed borrow with the error set; otherwise
    // is_ok gives 0 or 1.
    return command ? command->is_ok() : -1;
}

PyObject* command_str(PyObject* self) {
    auto command = Class::borrow_shared(self);
    return command ? new_str(command->fmt()) : nullptr;
}

PyObject* command_repr(PyObject* self) {
    auto command = Class::borrow_shared(self);
    if (!command) return nullptr;
    // The Ref owns the new Python value and releases it after formatting. %R inserts that value's
    // repr, for example CommandObject('ok').
    Ref value = Ref::steal(cmdvalue_to_py(*command));
    return value ? PyUnicode_FromFormat("CommandObject(%R)", value.get()) : nullptr;
}

constexpr auto serializable_sig = glue::method("CommandObject", "serializable",
    "serializable($self)\n--\n\nЗначение, которое уходит в сеть: текст \"ok\" становится True.");

PyObject* serializable(PyObject* self) {
    auto command = Class::borrow_shared(self);
    return command ? cmdvalue_to_py(command->serializable()) : nullptr;
}

constexpr auto is_sig = glue::method("CommandObject", "is_", {"path"},
    "is_($self, path)\n--\n\nПроверяет, относится ли команда к коду ошибки реестра по пути имён.");

PyObject* is_(PyObject* self, const Args<is_sig>& args) {
    auto command = Class::borrow_shared(self);
    std::vector<std::string> path;
    // Both a refused borrow and a failed path conversion return nullptr with the error already
    // set.
    if (!command || !args.convert(path)) return nullptr;
    return PyBool_FromLong(command->is_registry_path(path));
}

// Equality compares the Python forms, so CommandObject(True) == 1 as True == 1 does.
PyObject* command_richcompare(PyObject* self, PyObject* other, int op) {
    // Only == and != are defined; the ordering operators return NotImplemented, so Python tries
    // the other operand or raises TypeError.
    if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
    auto command = Class::borrow_shared(self);
    if (!command) return nullptr;
    Ref mine = Ref::steal(cmdvalue_to_py(*command));
    // Another CommandObject is compared by its own Python form, read through plain_shared; any
    // other object is compared as it is. So CommandObject(5) equals both CommandObject(5) and 5.
    Ref theirs = Class::check(other) ? Ref::steal(cmdvalue_to_py(*Class::plain_shared(other))) : Ref::borrow(other);
    if (!mine || !theirs) return nullptr;
    int equal = PyObject_RichCompareBool(mine.get(), theirs.get(), Py_EQ);
    // A negative result means the comparison raised. != is the negation of a single == test.
    if (equal < 0) return nullptr;
    return PyBool_FromLong(op == Py_EQ ? equal : !equal);
}

PyMethodDef methods[] = {
    glue::method_def<is_sig, is_>(),
    glue::method_def<serializable_sig, serializable>(),
    {},
};

PyGetSetDef properties[] = {
    glue::property<get_value>("value", "Команда как bool, int, str или bytes."),
    glue::property<get_ok>("ok", "Сообщает ли команда об успехе."),
    {},
};

}  // namespace

const glue::ClassDescription CommandObjectClass::description = {
    "CommandObject", "qzpyobjects.net.objects.CommandObject", construct.doc};

void CommandObjectClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        glue::slot::constructor<construct, command_new>(),
        glue::slot::repr<command_repr>(),
        glue::slot::str<command_str>(),
        glue::slot::richcompare<command_richcompare>(),
        glue::slot::boolean<command_bool>(),
        glue::slot::methods(methods),
        glue::slot::properties(properties),
    });
}

}  // namespace qzpyobjects::commands
