#include "qzpyobjects/commands/command_object.hpp"

#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/ref.hpp"
#include "qzpyobjects/module/registry.hpp"

namespace qzpyobjects::commands {
namespace {

using namespace glue;
using Class = CommandObjectClass;

QZ_SIGNATURE(new_signature, "CommandObject.__new__()", {"value"});

PyObject* command_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    Bound<1> bound;
    if (!bind(new_signature, args, kwargs, bound)) return nullptr;
    std::optional<CommandValue> value = command_value_from_py(bound[0]);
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
    return command ? command->is_ok() : -1;
}

PyObject* command_str(PyObject* self) {
    auto command = Class::borrow_shared(self);
    return command ? new_str(command->fmt()) : nullptr;
}

PyObject* command_repr(PyObject* self) {
    auto command = Class::borrow_shared(self);
    if (!command) return nullptr;
    Ref value = Ref::steal(cmdvalue_to_py(*command));
    return value ? PyUnicode_FromFormat("CommandObject(%R)", value.get()) : nullptr;
}

PyObject* serializable(PyObject* self, PyObject*) {
    auto command = Class::borrow_shared(self);
    return command ? cmdvalue_to_py(command->serializable()) : nullptr;
}

QZ_SIGNATURE(is_signature, "CommandObject.is_()", {"path"});

PyObject* is_(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Bound<1> bound;
    if (!bind(is_signature, args, nargs, kwnames, bound)) return nullptr;
    auto command = Class::borrow_shared(self);
    std::vector<std::string> path;
    if (!command || !arg(bound[0], "path", path)) return nullptr;
    return PyBool_FromLong(command->is_registry_path(path));
}

// Equality compares the Python forms, so CommandObject(True) == 1 as True == 1 does.
PyObject* command_richcompare(PyObject* self, PyObject* other, int op) {
    if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
    auto command = Class::borrow_shared(self);
    if (!command) return nullptr;
    Ref mine = Ref::steal(cmdvalue_to_py(*command));
    Ref theirs = Class::check(other) ? Ref::steal(cmdvalue_to_py(*Class::plain_shared(other))) : Ref::borrow(other);
    if (!mine || !theirs) return nullptr;
    int equal = PyObject_RichCompareBool(mine.get(), theirs.get(), Py_EQ);
    if (equal < 0) return nullptr;
    return PyBool_FromLong(op == Py_EQ ? equal : !equal);
}

PyMethodDef methods[] = {
    {"is_", as_cfunction(&fastcall_entry<is_>), METH_FASTCALL | METH_KEYWORDS,
     "is_($self, path)\n--\n\nПроверяет, относится ли команда к коду ошибки реестра по пути имён."},
    {"serializable", as_cfunction(&noargs_entry<serializable>), METH_NOARGS,
     "serializable($self)\n--\n\nЗначение, которое уходит в сеть: текст \"ok\" становится True."},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef properties[] = {
    {"value", &getter_entry<get_value>, nullptr, "Команда как bool, int, str или bytes.", nullptr},
    {"ok", &getter_entry<get_ok>, nullptr, "Сообщает ли команда об успехе.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

const glue::ClassSpec CommandObjectClass::spec = {
    "CommandObject", "qzpyobjects.net.objects.CommandObject",
    "CommandObject(value)\n--\n\nКоманда ответа: статус, который он сообщает (bool, int, str или bytes)."};

void CommandObjectClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        {Py_tp_new, reinterpret_cast<void*>(&new_entry<command_new>)},
        {Py_tp_repr, reinterpret_cast<void*>(&unary_entry<command_repr>)},
        {Py_tp_str, reinterpret_cast<void*>(&unary_entry<command_str>)},
        {Py_tp_richcompare, reinterpret_cast<void*>(&richcompare_entry<command_richcompare>)},
        {Py_nb_bool, reinterpret_cast<void*>(&inquiry_entry<command_bool>)},
        {Py_tp_methods, methods},
        {Py_tp_getset, properties},
    });
}

}  // namespace qzpyobjects::commands

namespace qzpyobjects {

bool add_command_object_class(PyObject* module) { return glue::add_class<commands::CommandObjectClass>(module); }

}  // namespace qzpyobjects
