/*
 * Binds a call's positional and keyword arguments into one borrowed slot per declared parameter,
 * both for the vectorcall layout (an argument array plus a kwnames tuple) and for the
 * tuple-and-dict layout. Both binders take the same steps in the same order: refuse too many
 * positionals, copy the positionals in order, place each keyword by name, then clear
 * None-as-absent values and check that every required parameter got one. Each refusal is a
 * TypeError worded like CPython's own.
 */
#include "qzpyobjects/glue/args.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::glue {
namespace {

// Returns an empty view when conversion fails; the caller tells that apart from a real empty name
// by checking PyErr_Occurred.
std::string_view utf8(PyObject* text) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(text, &size);
    return data ? std::string_view(data, size) : std::string_view();
}

// Counts the parameters without a default; for example 2 parameters, one with a default, given 3
// gives "f() takes from 1 to 2 positional arguments but 3 were given". Always returns false so a
// binder can return its result.
bool too_many_positional(const CallName& call, std::span<const Param> params, Py_ssize_t given) {
    std::size_t required = 0;
    for (const Param& param : params) required += param.has_default() ? 0 : 1;
    std::string message = call.display();
    // With no defaults the range collapses to one number, "takes 2".
    if (required == params.size())
        message += " takes " + std::to_string(params.size());
    else
        message += " takes from " + std::to_string(required) + " to " + std::to_string(params.size());
    message += " positional arguments but " + std::to_string(given) + (given == 1 ? " was" : " were") + " given";
    PyErr_SetString(PyExc_TypeError, message.c_str());
    return false;
}

// 'a', 'a' and 'b', 'a', 'b', and 'c'
std::string quoted_list(const std::vector<const char*>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            // The comma goes in only for three or more names, so two names are joined by " and "
            // alone.
            if (names.size() > 2) out += ",";
            out += (i + 1 == names.size()) ? " and " : " ";
        }
        out += "'" + std::string(names[i]) + "'";
    }
    return out;
}

bool check_missing(const CallName& call, std::span<const Param> params, std::span<PyObject*> slots) {
    std::vector<const char*> missing;
    for (std::size_t i = 0; i < params.size(); ++i) {
        // An explicit None for a parameter whose default is None is cleared to nullptr first, so
        // later conversion sees it as absent and keeps the default; such a parameter has a
        // default, so it is never reported missing.
        if (params[i].none_is_absent() && slots[i] == Py_None) slots[i] = nullptr;
        if (!slots[i] && !params[i].has_default()) missing.push_back(params[i].name);
    }
    if (missing.empty()) return true;
    std::string message = call.display() + " missing " + std::to_string(missing.size()) +
                           " required positional " + (missing.size() == 1 ? "argument" : "arguments") + ": " +
                           quoted_list(missing);
    PyErr_SetString(PyExc_TypeError, message.c_str());
    return false;
}

bool place_keyword(const CallName& call, std::span<const Param> params, PyObject* name, PyObject* value,
                   std::span<PyObject*> slots) {
    std::string_view key = utf8(name);
    // A keyword name that is not a str, or that fails to encode, stops binding with that error.
    if (PyErr_Occurred()) return false;
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (key != params[i].name) continue;
        // The slot may already hold a positional argument or an earlier keyword; either way the
        // call is refused.
        if (slots[i]) {
            PyErr_Format(PyExc_TypeError, "%s got multiple values for argument '%s'", call.display().c_str(),
                         params[i].name);
            return false;
        }
        slots[i] = value;
        return true;
    }
    // %U formats the keyword's name object itself, so the message shows exactly what the caller
    // wrote.
    PyErr_Format(PyExc_TypeError, "%s got an unexpected keyword argument '%U'", call.display().c_str(), name);
    return false;
}

}  // namespace

// For example owner "QZRequest" and name "__new__" give "QZRequest.__new__()"; a null owner gives
// just "msgpack_decode()".
std::string CallName::display() const {
    std::string out = owner ? std::string(owner) + "." : std::string();
    return out + name + "()";
}

bool bind_fastcall(const CallName& call, std::span<const Param> params, PyObject* const* args, Py_ssize_t nargs,
                   PyObject* kwnames, std::span<PyObject*> slots) {
    // PyVectorcall_NARGS strips the offset flag that callers may set in nargs, leaving the real
    // count.
    const auto positional = static_cast<std::size_t>(PyVectorcall_NARGS(nargs));
    // Checked before copying, so args[i] is read only for indices that exist and are within the
    // slots.
    if (positional > params.size()) return too_many_positional(call, params, static_cast<Py_ssize_t>(positional));
    for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = i < positional ? args[i] : nullptr;
    Py_ssize_t keywords = kwnames ? PyTuple_Size(kwnames) : 0;
    for (Py_ssize_t k = 0; k < keywords; ++k)
        if (!place_keyword(call, params, PyTuple_GetItem(kwnames, k), args[positional + k], slots)) return false;
    return check_missing(call, params, slots);
}

bool bind_tuple_dict(const CallName& call, std::span<const Param> params, PyObject* args, PyObject* kwargs,
                     std::span<PyObject*> slots) {
    const auto positional = static_cast<std::size_t>(PyTuple_Size(args));
    if (positional > params.size()) return too_many_positional(call, params, static_cast<Py_ssize_t>(positional));
    for (std::size_t i = 0; i < slots.size(); ++i)
        slots[i] = i < positional ? PyTuple_GetItem(args, static_cast<Py_ssize_t>(i)) : nullptr;
    if (kwargs) {
        PyObject *key, *value;
        Py_ssize_t pos = 0;
        // PyDict_Next yields borrowed keys and values in the dict's order; the first bad key stops
        // binding.
        while (PyDict_Next(kwargs, &pos, &key, &value))
            if (!place_keyword(call, params, key, value, slots)) return false;
    }
    return check_missing(call, params, slots);
}

}  // namespace qzpyobjects::glue
