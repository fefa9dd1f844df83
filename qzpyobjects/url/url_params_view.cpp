#include "qzpyobjects/url/url_params_view.hpp"

#include <optional>
#include <string_view>

#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/members.hpp"
#include "qzpyobjects/url/param_value_py.hpp"
#include "qzpyobjects/url/url_object.hpp"

namespace qzpyobjects::url {
namespace {

using Class = UrlParamsClass;
using glue::Ref;
namespace core = qzfastobjects::url;

// Every member borrows the view, then the Url behind it. The Url is another object, so a
// refusal there is a fault: it means the Url is being changed further up this same call.
glue::Borrow<core::Url> read_url(const glue::Borrow<UrlParamsView>& view) {
    return UrlClass::plain_shared(view->url.get());
}
glue::Borrow<core::Url> edit_url(const glue::Borrow<UrlParamsView>& view) {
    return UrlClass::plain_exclusive(view->url.get());
}

// The value under `key`, copied out of the Url: a literal is read back through
// ast.literal_eval, Python code that lets other threads run, and neither the view nor the Url
// may be held against their edits meanwhile.
std::optional<core::ParamValue> copied_value(const glue::Borrow<UrlParamsView>& view, std::string_view key) {
    const core::ParamValue* value = read_url(view)->params.get(key);
    if (value == nullptr) return std::nullopt;
    return *value;
}

// Keys are exact texts, and only a str is a key.
bool key_text(PyObject* key, std::string_view& out) { return glue::arg(key, "key", out); }

PyObject* raise_key_error(PyObject* key) {
    PyErr_SetObject(PyExc_KeyError, key);
    return nullptr;
}

PyObject* keys_list(const core::UrlParams& params) {
    Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(params.size())));
    if (!list) return nullptr;
    Py_ssize_t index = 0;
    for (const auto& [key, value] : params) {
        PyObject* text = glue::new_str(key);
        if (!text) return nullptr;
        PyList_SetItem(list.get(), index++, text);  // steals text
    }
    return list.release();
}

constexpr auto get_sig = glue::method("UrlParams", "get", {"key", {"default", "None"}},
    "get($self, key, default=None)\n--\n\nЗначение параметра key или default, когда его нет.");

PyObject* get(PyObject* self, const glue::Args<get_sig>& args) {
    std::optional<core::ParamValue> value;
    {
        auto view = Class::borrow_shared(self);
        std::string_view key;
        if (!view || !args.convert_one<0>(key)) return nullptr;
        value = copied_value(view, key);
    }
    if (value) return param_value_to_py(*value);
    PyObject* fallback = args[1] ? args[1] : Py_None;
    Py_INCREF(fallback);
    return fallback;
}

constexpr auto keys_sig = glue::method("UrlParams", "keys",
    "keys($self)\n--\n\nНовый список имён параметров в их порядке.");

PyObject* keys(PyObject* self) {
    auto view = Class::borrow_shared(self);
    return view ? keys_list(read_url(view)->params) : nullptr;
}

constexpr auto items_sig = glue::method("UrlParams", "items",
    "items($self)\n--\n\nНовый список пар (имя, значение) в порядке параметров.");

PyObject* items(PyObject* self) {
    core::UrlParams params;  // a copy, read without holding anything (see copied_value)
    {
        auto view = Class::borrow_shared(self);
        if (!view) return nullptr;
        params = read_url(view)->params;
    }
    Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(params.size())));
    if (!list) return nullptr;
    Py_ssize_t index = 0;
    for (const auto& [key, value] : params) {
        Ref text = Ref::steal(glue::new_str(key));
        Ref item = Ref::steal(text ? param_value_to_py(value) : nullptr);
        if (!item) return nullptr;
        PyObject* pair = PyTuple_Pack(2, text.get(), item.get());
        if (!pair) return nullptr;
        PyList_SetItem(list.get(), index++, pair);  // steals pair
    }
    return list.release();
}

PyObject* getitem(PyObject* self, PyObject* key) {
    std::optional<core::ParamValue> value;
    {
        auto view = Class::borrow_shared(self);
        std::string_view text;
        if (!view || !key_text(key, text)) return nullptr;
        value = copied_value(view, text);
    }
    return value ? param_value_to_py(*value) : raise_key_error(key);
}

// The value is converted before the Url is taken: its repr may read this same Url.
int setitem(PyObject* self, PyObject* key, PyObject* value) {
    auto view = Class::borrow_shared(self);
    std::string_view text;
    if (!view || !key_text(key, text)) return -1;
    if (!value) {
        auto url = edit_url(view);
        if (url->params.remove(text)) return 0;
        raise_key_error(key);
        return -1;
    }
    auto param = py_to_param_value(value);
    if (!param) return -1;
    edit_url(view)->params.set(text, std::move(*param));
    return 0;
}

int contains(PyObject* self, PyObject* key) {
    auto view = Class::borrow_shared(self);
    std::string_view text;
    if (!view || !key_text(key, text)) return -1;
    return read_url(view)->params.get(text) != nullptr;
}

Py_ssize_t length(PyObject* self) {
    auto view = Class::borrow_shared(self);
    return view ? static_cast<Py_ssize_t>(read_url(view)->params.size()) : -1;
}

// Iterates a snapshot of the keys: edits during the loop neither break nor show in it.
PyObject* iter(PyObject* self) {
    auto view = Class::borrow_shared(self);
    if (!view) return nullptr;
    Ref keys = Ref::steal(keys_list(read_url(view)->params));
    return keys ? PyObject_GetIter(keys.get()) : nullptr;
}

PyMethodDef methods[] = {
    glue::method_def<get_sig, get>(),
    glue::method_def<keys_sig, keys>(),
    glue::method_def<items_sig, items>(),
    {},
};

}  // namespace

const glue::ClassDescription UrlParamsClass::description = {
    "UrlParams", "qzpyobjects.net.objects.UrlParams",
    "Живое представление параметров запроса одного Url: чтение и правка видны этому Url и всем его "
    "представлениям. Значения типизированы: None, bool, int, float, str; списки, кортежи, словари "
    "и большие целые хранятся как литералы и читаются обратно через ast.literal_eval."};

void UrlParamsClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        glue::slot::getitem<getitem>(),
        glue::slot::setitem<setitem>(),
        glue::slot::contains<contains>(),
        glue::slot::length<length>(),
        glue::slot::iter<iter>(),
        glue::slot::methods(methods),
    });
}

}  // namespace qzpyobjects::url
