#include "qzpyobjects/glue/args.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::glue {
namespace {

std::string_view utf8(PyObject* text) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(text, &size);
    return data ? std::string_view(data, size) : std::string_view();
}

bool too_many_positional(const Signature& sig, Py_ssize_t given) {
    std::size_t required = 0;
    for (std::size_t i = 0; i < sig.count; ++i) required += sig.params[i].has_default ? 0 : 1;
    std::string message = sig.display;
    if (required == sig.count)
        message += " takes " + std::to_string(sig.count);
    else
        message += " takes from " + std::to_string(required) + " to " + std::to_string(sig.count);
    message += " positional arguments but " + std::to_string(given) + (given == 1 ? " was" : " were") + " given";
    PyErr_SetString(PyExc_TypeError, message.c_str());
    return false;
}

// 'a', 'a' and 'b', 'a', 'b', and 'c'
std::string quoted_list(const std::vector<const char*>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            if (names.size() > 2) out += ",";
            out += (i + 1 == names.size()) ? " and " : " ";
        }
        out += "'" + std::string(names[i]) + "'";
    }
    return out;
}

bool check_missing(const Signature& sig, PyObject** slots) {
    std::vector<const char*> missing;
    for (std::size_t i = 0; i < sig.count; ++i) {
        if (sig.params[i].none_is_absent && slots[i] == Py_None) slots[i] = nullptr;
        if (!slots[i] && !sig.params[i].has_default) missing.push_back(sig.params[i].name);
    }
    if (missing.empty()) return true;
    std::string message = std::string(sig.display) + " missing " + std::to_string(missing.size()) +
                           " required positional " + (missing.size() == 1 ? "argument" : "arguments") + ": " +
                           quoted_list(missing);
    PyErr_SetString(PyExc_TypeError, message.c_str());
    return false;
}

bool place_keyword(const Signature& sig, PyObject* name, PyObject* value, PyObject** slots) {
    std::string_view key = utf8(name);
    if (PyErr_Occurred()) return false;
    for (std::size_t i = 0; i < sig.count; ++i) {
        if (key != sig.params[i].name) continue;
        if (slots[i]) {
            PyErr_Format(PyExc_TypeError, "%s got multiple values for argument '%s'", sig.display,
                         sig.params[i].name);
            return false;
        }
        slots[i] = value;
        return true;
    }
    PyErr_Format(PyExc_TypeError, "%s got an unexpected keyword argument '%U'", sig.display, name);
    return false;
}

}  // namespace

bool bind_fastcall(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                   PyObject** slots) {
    Py_ssize_t positional = PyVectorcall_NARGS(nargs);
    if (static_cast<std::size_t>(positional) > sig.count) return too_many_positional(sig, positional);
    for (std::size_t i = 0; i < sig.count; ++i) slots[i] = i < static_cast<std::size_t>(positional) ? args[i] : nullptr;
    Py_ssize_t keywords = kwnames ? PyTuple_Size(kwnames) : 0;
    for (Py_ssize_t k = 0; k < keywords; ++k)
        if (!place_keyword(sig, PyTuple_GetItem(kwnames, k), args[positional + k], slots)) return false;
    return check_missing(sig, slots);
}

bool bind_tuple_dict(const Signature& sig, PyObject* args, PyObject* kwargs, PyObject** slots) {
    Py_ssize_t positional = PyTuple_Size(args);
    if (static_cast<std::size_t>(positional) > sig.count) return too_many_positional(sig, positional);
    for (std::size_t i = 0; i < sig.count; ++i)
        slots[i] = i < static_cast<std::size_t>(positional) ? PyTuple_GetItem(args, i) : nullptr;
    if (kwargs) {
        PyObject *key, *value;
        Py_ssize_t pos = 0;
        while (PyDict_Next(kwargs, &pos, &key, &value))
            if (!place_keyword(sig, key, value, slots)) return false;
    }
    return check_missing(sig, slots);
}

}  // namespace qzpyobjects::glue
