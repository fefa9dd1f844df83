/*
 * Adds names to a module and keeps its __all__ list in step. module_add appends the name to
 * __all__, creating the list when the module has none, and then sets the attribute. The function
 * and int helpers both go through module_add. add_module_items runs a table's rows in order and
 * stops at the first that fails, leaving the names added before it in place.
 */
#include "qzpyobjects/glue/module_add.hpp"

#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/panic.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::glue {
namespace {

// The module's __all__ list, created when absent.
Ref all_list(PyObject* module) {
    Ref all = Ref::steal(PyObject_GetAttrString(module, "__all__"));
    if (all) {
        if (PyList_Check(all.get())) return all;
        set_downcast_error(all.get(), "list");
        return {};
    }
    // A missing __all__ shows up as AttributeError, and only that error is cleared and answered
    // with a new empty list. Any other error, or an __all__ that is not a list, returns an empty
    // Ref with the Python error still set.
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return {};
    PyErr_Clear();
    all = Ref::steal(PyList_New(0));
    if (!all || PyObject_SetAttrString(module, "__all__", all.get()) < 0) return {};
    return all;
}

}  // namespace

bool module_add(PyObject* module, const char* name, PyObject* value) {
    Ref all = all_list(module);
    if (!all) return false;
    Ref text = Ref::steal(PyUnicode_FromString(name));
    if (!text) return false;
    // A failed append after the name was made is treated as an internal fault through panic, not
    // as a returned error, so no attribute is set without its __all__ entry.
    if (PyList_Append(all.get(), text.get()) < 0) {
        PyErr_Clear();
        panic("could not append __name__ to __all__");
    }
    return PyObject_SetAttr(module, text.get(), value) == 0;
}

bool module_add_function(PyObject* module, PyMethodDef* record) {
    Ref module_name = Ref::steal(PyModule_GetNameObject(module));
    if (!module_name) return false;
    Ref function = Ref::steal(PyCMethod_New(record, module, module_name.get(), nullptr));
    if (!function) return false;
    Ref name = Ref::steal(PyObject_GetAttrString(function.get(), "__name__"));
    if (!name) return false;
    std::string_view text;
    if (!convert(name.get(), text)) return false;
    // module_add needs a NUL-terminated name, and a string_view gives no such guarantee; the
    // std::string copy supplies one.
    return module_add(module, std::string(text).c_str(), function.get());
}

bool module_add_int(PyObject* module, const char* name, long value) {
    Ref number = Ref::steal(PyLong_FromLong(value));
    return number && module_add(module, name, number.get());
}

bool add_module_items(PyObject* module, std::span<const ModuleItem> items) {
    for (const ModuleItem& item : items)
        if (!item.add(module)) return false;
    return true;
}

}  // namespace qzpyobjects::glue
