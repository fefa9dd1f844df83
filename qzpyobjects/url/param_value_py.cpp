#include "qzpyobjects/url/param_value_py.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/panic.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::url {
namespace {

using glue::Ref;
using qzfastobjects::url::ParamValue;

// The text of str(o) or repr(o), already computed into `text` (null when that call raised).
std::optional<std::string> text_of(PyObject* text) {
    if (!text) glue::resume_panic_if_any();
    std::string_view utf8;
    if (!text || !glue::convert(text, utf8)) return std::nullopt;
    return std::string(utf8);
}

std::optional<ParamValue> literal_of(PyObject* text) {
    std::optional<std::string> utf8 = text_of(text);
    if (!utf8) return std::nullopt;
    return ParamValue::from_literal(std::move(*utf8));
}

// ast is looked up on every call, as Python code would: a replaced sys.modules entry or
// literal_eval is honoured, and nothing is cached across interpreters.
PyObject* literal_eval(const std::string& text) {
    Ref ast = Ref::steal(PyImport_ImportModule("ast"));
    if (!ast) return nullptr;
    Ref eval = Ref::steal(PyObject_GetAttrString(ast.get(), "literal_eval"));
    if (!eval) return nullptr;
    Ref argument = Ref::steal(glue::new_str(text));
    if (!argument) return nullptr;
    if (PyObject* value = PyObject_CallFunctionObjArgs(eval.get(), argument.get(), nullptr)) return value;
    glue::resume_panic_if_any();
    PyErr_Clear();  // not a Python literal after all: the text is the value
    return argument.release();
}

}  // namespace

std::optional<ParamValue> py_to_param_value(PyObject* object) {
    if (object == Py_None) return ParamValue::none();
    if (PyBool_Check(object)) return ParamValue::from_bool(object == Py_True);
    if (PyLong_Check(object)) {
        int overflow = 0;
        long long value = PyLong_AsLongLongAndOverflow(object, &overflow);
        if (overflow) return literal_of(Ref::steal(PyObject_Str(object)).get());
        if (value == -1 && PyErr_Occurred()) return std::nullopt;
        return ParamValue::from_int(value);
    }
    if (PyFloat_Check(object)) {
        double value = PyFloat_AsDouble(object);
        if (value == -1.0 && PyErr_Occurred()) return std::nullopt;
        return ParamValue::from_float(value);
    }
    if (!PyUnicode_Check(object)) return literal_of(Ref::steal(PyObject_Repr(object)).get());
    // str(o), not the str's own text: a subclass that overrides __str__ is carried as what
    // that method returns.
    std::optional<std::string> text = text_of(Ref::steal(PyObject_Str(object)).get());
    if (!text) return std::nullopt;
    return ParamValue::from_str(std::move(*text));
}

PyObject* param_value_to_py(const ParamValue& value) {
    switch (value.kind()) {
        case ParamValue::Kind::None: Py_RETURN_NONE;
        case ParamValue::Kind::Bool: return PyBool_FromLong(*value.if_bool());
        case ParamValue::Kind::Int: return PyLong_FromLongLong(*value.if_int());
        case ParamValue::Kind::Float: return PyFloat_FromDouble(*value.if_float());
        case ParamValue::Kind::Str: return glue::new_str(*value.if_str());
        case ParamValue::Kind::Literal: return literal_eval(*value.if_literal());
    }
    glue::panic("query value of unknown kind");
}

}  // namespace qzpyobjects::url
