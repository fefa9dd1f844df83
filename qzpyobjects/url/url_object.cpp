/*
 * Binds the core Url to Python through a constructor, setUrl, build and toString, a property for
 * each URL part, and static IPv6 text helpers. Readers take a shared borrow of the wrapped Url,
 * and writers take an exclusive one through borrow_exclusive_after. Writers convert their Python
 * argument inside the callback, so any Python code that conversion runs happens before the Url is
 * held. A failed conversion leaves the Url unchanged. The params property hands out a UrlParams
 * view of this same object, not a copy.
 */
#include "qzpyobjects/url/url_object.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/dict_walk.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/members.hpp"
#include "qzpyobjects/glue/ref.hpp"
#include "qzpyobjects/url/param_value_py.hpp"
#include "qzpyobjects/url/url_params_view.hpp"

namespace qzpyobjects::url {
namespace {

using Class = UrlClass;
using glue::Ref;
namespace core = qzfastobjects::url;
using core::Url;

// Absent gives None and present gives a new str, so a present but empty part reads as "" and not
// as None.
PyObject* optional_text(const std::optional<std::string>& text) {
    if (!text) Py_RETURN_NONE;
    return glue::new_str(*text);
}

constexpr auto construct = glue::constructor("Url", {{"url", "None"}},
    "Url(url=None)\n--\n\n"
    "URL запроса: цепочка протоколов, хост с портом, путь, типизированные параметры запроса и "
    "фрагмент. Без аргумента или из пустой строки — URL по умолчанию (qz:///); из Url — копия "
    "всех его частей; из строки — разбор текста, ошибка разбора даёт ValueError.");

// The url argument is taken as any object: its str conversion error carries no note.
PyObject* url_new(PyTypeObject* type, const glue::Args<construct>& args) {
    // A null argument slot gives the default Url, the same result as an empty string below.
    PyObject* source = args[0];
    if (!source) return Class::wrap_of_type(type, Url{});
    // Another Url is copied part by part under a shared borrow, so the source stays usable and
    // unchanged.
    if (Class::check(source)) return Class::wrap_of_type(type, *Class::plain_shared(source));
    std::string_view text;
    // Any other object must convert to text, and a failed conversion returns null with its Python
    // error already set.
    if (!glue::convert(source, text)) return nullptr;
    // Empty text is never parsed; it means the default Url, as the docstring states.
    if (text.empty()) return Class::wrap_of_type(type, Url{});
    auto parsed = Url::parse(text);
    // A parse failure becomes a Python exception through glue::raise, and no object is created.
    if (!parsed) return glue::raise(parsed.error());
    return Class::wrap_of_type(type, std::move(*parsed));
}

constexpr auto set_url_sig = glue::method("Url", "setUrl", {"url"},
    "setUrl($self, url)\n--\n\n"
    "Заменяет URL: Url копируется целиком (с isIp), строка разбирается. Если строку разобрать "
    "нельзя, URL остаётся прежним и поднимается ValueError.");

// A Url given is copied before this one is taken, so passing a Url to its own setUrl
// copies it onto itself.
PyObject* set_url(PyObject* self, const glue::Args<set_url_sig>& args) {
    PyObject* source = args[0];
    std::optional<Url> copy;
    std::string_view text;
    // The callback runs before the exclusive borrow. A Url source is copied out there under a
    // shared borrow, which is what lets url.setUrl(url) work. Any other object is converted to
    // text there.
    auto url = Class::borrow_exclusive_after(self, [&] {
        if (!Class::check(source)) return glue::convert(source, text);
        copy = *Class::plain_shared(source);
        return true;
    });
    if (!url) return nullptr;
    // A copied Url replaces every part at once, isIp included.
    if (copy) {
        *url = std::move(*copy);
        Py_RETURN_NONE;
    }
    // Text goes through the core set_url. Per the docstring, a parse error leaves the previous URL
    // intact and becomes ValueError here.
    auto done = url->set_url(text);
    if (!done) return glue::raise(done.error());
    Py_RETURN_NONE;
}

// transport, route, fragment: None when absent, "" when present and empty.
template <std::optional<std::string> Url::*Part>
PyObject* get_optional(PyObject* self) {
    // The pointer-to-member Part selects transport, route or fragment, so one getter serves all
    // three properties.
    auto url = Class::borrow_shared(self);
    return url ? optional_text((*url).*Part) : nullptr;
}

template <std::optional<std::string> Url::*Part>
int set_optional(PyObject* self, PyObject* value) {
    std::optional<std::string> text;
    auto url = Class::borrow_exclusive_after(self, [&] {
        // None leaves text empty, so the part becomes absent. Any other value must pass glue::arg
        // as a str, and emplace makes the part present even when that str is empty.
        return value == Py_None || glue::arg(value, "v", text.emplace());
    });
    if (!url) return -1;
    (*url).*Part = std::move(text);
    return 0;
}

// An empty scheme reads as None; it is still written as "qz".
PyObject* get_scheme(PyObject* self) {
    auto url = Class::borrow_shared(self);
    if (!url) return nullptr;
    // Paired with set_scheme, which stores "" for None, so assigning None and reading it back
    // gives None.
    if (url->scheme.empty()) Py_RETURN_NONE;
    return glue::new_str(url->scheme);
}

int set_scheme(PyObject* self, PyObject* value) {
    std::string text;
    // Unlike the optional parts, None here is stored as the empty string, not as an absent value.
    auto url = Class::borrow_exclusive_after(self, [&] { return value == Py_None || glue::arg(value, "v", text); });
    if (!url) return -1;
    url->scheme = std::move(text);
    return 0;
}

PyObject* get_hostname(PyObject* self) {
    auto url = Class::borrow_shared(self);
    // hostname is computed by core::hostname and has no setter, so it is read-only in Python.
    return url ? optional_text(core::hostname(*url)) : nullptr;
}

PyObject* get_port(PyObject* self) {
    auto url = Class::borrow_shared(self);
    if (!url) return nullptr;
    if (!url->port) Py_RETURN_NONE;
    // The port is widened to an unsigned Python int, and None means no port.
    return PyLong_FromUnsignedLongLong(*url->port);
}

PyObject* get_path(PyObject* self) {
    auto url = Class::borrow_shared(self);
    return url ? glue::new_str(url->path) : nullptr;
}

int set_path(PyObject* self, PyObject* value) {
    std::string text;
    // path has no None form, so glue::arg must accept the value as text or the assignment fails.
    auto url = Class::borrow_exclusive_after(self, [&] { return glue::arg(value, "v", text); });
    if (!url) return -1;
    url->path = std::move(text);
    return 0;
}

PyObject* get_is_ip(PyObject* self) {
    auto url = Class::borrow_shared(self);
    return url ? PyBool_FromLong(url->is_ip) : nullptr;
}

int set_is_ip(PyObject* self, PyObject* value) {
    bool is_ip = false;
    // The flag comes from glue::arg's bool conversion before the Url is held.
    auto url = Class::borrow_exclusive_after(self, [&] { return glue::arg(value, "v", is_ip); });
    if (!url) return -1;
    url->is_ip = is_ip;
    return 0;
}

PyObject* get_params(PyObject* self) {
    auto url = Class::borrow_shared(self);
    // The borrow only checks that the Url is readable now. The returned view keeps self and reads
    // its params afresh on every call.
    return url ? UrlParamsClass::of(self) : nullptr;
}

// Builds the whole new list first: any failure leaves the old parameters in place.
int set_params(PyObject* self, PyObject* value) {
    // Only a dict is accepted. The type error gets a note naming 'value', as an argument error
    // would.
    if (!PyDict_Check(value)) {
        glue::set_downcast_error(value, "dict");
        glue::add_note_to_current_error("while processing 'value'");
        return -1;
    }
    core::UrlParams fresh;
    // str() and repr() of a value run Python code, which may change the dict or read this Url.
    auto url = Class::borrow_exclusive_after(self, [&] {
        // The walk stops at the first key that is not text or the first value that
        // py_to_param_value rejects. That error stays set, and the Url keeps its old params.
        return glue::walk_dict(value, [&](PyObject* key, PyObject* item) {
            std::string_view key_text;
            if (!glue::convert(key, key_text)) return false;
            // The key text is copied before the value is converted, because that conversion runs
            // Python code while key_text still points into the key object.
            std::string key_copy(key_text);
            auto param = py_to_param_value(item);
            if (!param) return false;
            fresh.set(key_copy, std::move(*param));
            return true;
        });
    });
    if (!url) return -1;
    // The old params are replaced in one move, and only after every entry has converted.
    url->params = std::move(fresh);
    return 0;
}

constexpr auto build_sig = glue::method("Url", "build", {"parts"},
    "build($self, parts)\n--\n\n"
    "Текст только названных частей: последовательность имён из \"transport\", \"route\", "
    "\"scheme\", \"hostname\", \"path\", \"params\", \"fragment\". Любое из первых трёх даёт "
    "всю цепочку протоколов и \"://\"; прочие имена ничего не добавляют.");

PyObject* build(PyObject* self, const glue::Args<build_sig>& args) {
    std::vector<std::string> names;
    // Names are converted before the shared borrow. url_part_flags ORs their flags, so unknown
    // names contribute nothing.
    auto url = Class::borrow_shared_after(self, [&] { return args.convert(names); });
    if (!url) return nullptr;
    return glue::new_str(url->build(url_part_flags(names)));
}

constexpr auto to_string_sig = glue::method("Url", "toString",
    "toString($self)\n--\n\nПолный текст URL; он разбирается обратно в те же части.");

PyObject* to_string(PyObject* self) {
    auto url = Class::borrow_shared(self);
    // This is also the str() slot, so str(url) and url.toString() give the same text.
    return url ? glue::new_str(url->fmt()) : nullptr;
}

constexpr auto ip_to_ipv6_sig = glue::static_method("Url", "ip_to_ipv6", {"ip"},
    "ip_to_ipv6(ip)\n--\n\n"
    "Адрес в форме IPv6: текст с \":\" не меняется, \"127.0.0.1\" даёт \"::1\", иной — \"::ffff:\" и адрес.");

PyObject* ip_to_ipv6(PyObject*, const glue::Args<ip_to_ipv6_sig>& args) {
    std::string_view ip;
    if (!args.convert(ip)) return nullptr;
    return glue::new_str(core::ip_to_ipv6(ip));
}

constexpr auto ip_and_port_sig = glue::static_method("Url", "ip_and_port_to_ipv6_with_port", {"ip", "port"},
    "ip_and_port_to_ipv6_with_port(ip, port)\n--\n\n"
    "Адрес и порт как \"[адрес IPv6]:порт\", например \"[::1]:80\" для \"127.0.0.1\" и 80.");

PyObject* ip_and_port_to_ipv6_with_port(PyObject*, const glue::Args<ip_and_port_sig>& args) {
    std::string_view ip;
    std::uint64_t port = 0;
    // The port is converted as an unsigned 64-bit integer before the core call formats
    // "[address]:port".
    if (!args.convert(ip, port)) return nullptr;
    return glue::new_str(core::ip_and_port_to_ipv6_with_port(ip, port));
}

constexpr auto ipv6_split_sig = glue::static_method("Url", "ipv6_with_port_to_ipv6_and_port", {"ipv6"},
    "ipv6_with_port_to_ipv6_and_port(ipv6)\n--\n\n"
    "Разбирает \"[адрес]:порт\" в кортеж (адрес, порт); иной текст даёт ValueError.");

PyObject* ipv6_with_port_to_ipv6_and_port(PyObject*, const glue::Args<ipv6_split_sig>& args) {
    std::string_view text;
    if (!args.convert(text)) return nullptr;
    auto split = core::ipv6_with_port_to_ipv6_and_port(text);
    // Text not in the "[address]:port" form gives the core error, raised here as ValueError per
    // the docstring.
    if (!split) return glue::raise(split.error());
    Ref host = Ref::steal(glue::new_str(split->host));
    Ref port = Ref::steal(PyLong_FromUnsignedLongLong(split->port));
    // If either conversion failed, its error is set and null is returned, and the Refs release
    // whichever object was made. PyTuple_Pack adds its own references.
    return host && port ? PyTuple_Pack(2, host.get(), port.get()) : nullptr;
}

constexpr auto ipv4_with_port_sig = glue::static_method("Url", "ipv4_with_port_to_ipv6_with_port", {"ipv4"},
    "ipv4_with_port_to_ipv6_with_port(ipv4)\n--\n\n"
    "\"адрес:порт\" (ровно одно \":\") как \"[адрес IPv6]:порт\"; иной текст не меняется.");

PyObject* ipv4_with_port_to_ipv6_with_port(PyObject*, const glue::Args<ipv4_with_port_sig>& args) {
    std::string_view text;
    if (!args.convert(text)) return nullptr;
    return glue::new_str(core::ipv4_with_port_to_ipv6_with_port(text));
}

// The empty entry terminates the table, as CPython requires.
PyMethodDef methods[] = {
    glue::method_def<set_url_sig, set_url>(),
    glue::method_def<build_sig, build>(),
    glue::method_def<to_string_sig, to_string>(),
    glue::method_def<ip_to_ipv6_sig, ip_to_ipv6>(),
    glue::method_def<ip_and_port_sig, ip_and_port_to_ipv6_with_port>(),
    glue::method_def<ipv6_split_sig, ipv6_with_port_to_ipv6_and_port>(),
    glue::method_def<ipv4_with_port_sig, ipv4_with_port_to_ipv6_with_port>(),
    {},
};

// hostname and port are registered with a getter only, so assigning to them raises in Python.
PyGetSetDef properties[] = {
    glue::property<get_optional<&Url::transport>, set_optional<&Url::transport>>(
        "transport", "Первое звено цепочки протоколов: str или None."),
    glue::property<get_optional<&Url::route>, set_optional<&Url::route>>(
        "route", "Второе звено цепочки протоколов: str или None."),
    glue::property<get_optional<&Url::fragment>, set_optional<&Url::fragment>>(
        "fragment", "Текст после \"#\": str или None."),
    glue::property<get_scheme, set_scheme>("scheme", "Схема; None, когда она пуста (тогда пишется \"qz\")."),
    glue::property<get_hostname>("hostname", "Хост, с портом — \"[хост]:порт\"; None без хоста."),
    glue::property<get_port>("port", "Порт: int или None."),
    glue::property<get_path, set_path>("path", "Путь: str."),
    glue::property<get_is_ip, set_is_ip>("isIp", "Хост записан в квадратных скобках: bool."),
    glue::property<get_params, set_params>(
        "params", "Живое представление параметров запроса (UrlParams); присваивается dict с ключами str."),
    {},
};

}  // namespace

// For example, {"path", "params", "foo"} gives the Path and Params flags only, and an empty list
// gives None.
core::UrlPartFlags url_part_flags(const std::vector<std::string>& names) {
    core::UrlPartFlags flags = core::UrlPartFlags::None;
    for (const std::string& name : names) flags |= core::url_part_flag(name);
    return flags;
}

// The class docstring is the constructor's signature text, so help(Url) shows Url(url=None).
const glue::ClassDescription UrlClass::description = {"Url", "qzpyobjects.net.objects.Url", construct.doc};

// Registers the constructor, str, methods and properties.
void UrlClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        glue::slot::constructor<construct, url_new>(),
        glue::slot::str<to_string>(),
        glue::slot::methods(methods),
        glue::slot::properties(properties),
    });
}

}  // namespace qzpyobjects::url
