/*
 * Builds the QZRequest Python type over a RequestState: the constructor turns Python arguments
 * into a core request plus an optional streaming source, getters and setters read or replace its
 * names, URL and cookies, and the serializers write its frame. Readers take a shared borrow of the
 * state and writers an exclusive one. Where an argument must be converted, that happens in the
 * callback of a *_after borrow, so a failed conversion leaves the stored state untouched. A
 * request holding a stream source has an Empty body, so serialize refuses it while serializeHeader
 * declares the streamed body. Body reading, cookie assignment, streaming and parsing come from the
 * same members templates _QZResponse instantiates.
 */
#include "qzpyobjects/message/qz_request_class.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "qzfastobjects/cookies/cookie_path.hpp"
#include "qzfastobjects/server_side/address_text.hpp"
#include "qzfastobjects/server_side/assembly_server.hpp"
#include "qzfastobjects/server_side/client_fields.hpp"
#include "qzpyobjects/body/temp_data_object_class.hpp"
#include "qzpyobjects/conversion/value_to_py.hpp"
#include "qzpyobjects/cookies/cookies_class.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/members.hpp"
#include "qzpyobjects/glue/ref.hpp"
#include "qzpyobjects/message/message_members.hpp"
#include "qzpyobjects/message/request_views.hpp"
#include "qzpyobjects/url/url_object.hpp"

namespace qzpyobjects::message {
namespace {

using Class = QZRequestClass;
using glue::Ref;
using qzfastobjects::common::ByteSpan;
using qzfastobjects::message::RsQzRequest;
using qzfastobjects::message::SharedText;
namespace frame = qzfastobjects::frame;
namespace server = qzfastobjects::server_side;

// Eight parameters, indexed by request_new in this order: args[0] method, args[1] url, args[2]
// payload, args[3] cookies, args[4] transport, args[5] route, args[6] origin and args[7]
// payloadSize; all but the first two default to None.
constexpr auto construct = glue::constructor("QZRequest",
    {"method", "url", {"payload", "None"}, {"cookies", "None"}, {"transport", "None"}, {"route", "None"},
     {"origin", "None"}, {"payloadSize", "None"}},
    "QZRequest(method, url, payload=None, cookies=None, transport=None, route=None, origin=None, "
    "payloadSize=None)\n--\n\n"
    "Запрос протокола: метод, URL (Url), транспорт, маршрут, cookies и тело. Метод хранится как "
    "дан, в кадр он пишется строчными буквами. payload — значение тела (STP), TempDataObject или "
    "потоковый источник (объект с __aiter__), который объектный слой не читает: его тело "
    "отправляет транспорт, а payloadSize объявляет его длину. transport и route по умолчанию "
    "\"qz:quik:real\" и \"api\"; origin принимается и отбрасывается (свойство origin читает cookies).");

// None (or left out) leaves `out` empty; a str fills it; anything else fails with the note.
template <std::size_t I, const auto& Sig>
bool optional_text(const glue::Args<Sig>& args, std::optional<std::string>& out) {
    if (!args[I]) return true;
    std::string text;
    // On a failed conversion the function returns false and `out` keeps whatever it held before.
    if (!args.template convert_one<I>(text)) return false;
    out = std::move(text);
    return true;
}

PyObject* request_new(PyTypeObject* type, const glue::Args<construct>& args) {
    std::string method;
    std::optional<std::string> transport, route, origin;
    std::optional<std::int64_t> payload_size;
    // The text arguments are converted first, so a wrongly typed one fails before any body, URL or
    // cookie work. origin must still be None or a str, even though its value is dropped after this
    // check.
    if (!args.convert_one<0>(method) || !optional_text<4>(args, transport) || !optional_text<5>(args, route) ||
        !optional_text<6>(args, origin))
        return nullptr;
    // payloadSize is converted to a signed 64-bit integer only when it is given, and is then
    // handed to the stream probe.
    if (args[7]) {
        std::int64_t size = 0;
        if (!args.convert_one<7>(size)) return nullptr;
        payload_size = size;
    }
    RequestState state;
    // The payload is probed as a streaming source first. Only when no source is found is it
    // converted as a body value or TempDataObject, so a streaming object is never read here and
    // its body stays Empty.
    if (!probe_stream_source(args[2], payload_size, state.stream)) return nullptr;
    if (!state.stream) {
        auto body = body::body_arg_to_tdo(args[2]);
        if (!body) return nullptr;
        state.core.body = std::move(*body);
    }
    // URL and cookies are extracted after the body. Any failure returns null before anything is
    // wrapped, and the partly filled local state is simply discarded.
    auto url = extract_url_arg(args[1]);
    if (!url) return nullptr;
    auto cookies = cookies::extract_cookies_arg(args[3]);
    if (!cookies) return nullptr;
    state.core.method = SharedText(method);
    // A missing transport or route falls back to the frame's base name. The method is stored with
    // the case it was given in.
    state.core.transport = SharedText(transport ? *transport : frame::kBaseTransport);
    state.core.route = SharedText(route ? *route : frame::kBaseRoute);
    state.core.url = std::move(*url);
    state.core.cookies = std::move(*cookies);
    // The instance is built for `type`, the type the constructor was called on.
    return Class::wrap_of_type(type, std::move(state));
}

// method, route and transport: a str read, or a str (None restoring the base name) stored.
template <SharedText RsQzRequest::*Name>
PyObject* get_name(PyObject* self) {
    auto state = Class::borrow_shared(self);
    return state ? glue::new_str((state->core.*Name).view()) : nullptr;
}

template <const auto& Sig, SharedText RsQzRequest::*Name, const std::string_view* Base>
PyObject* set_name(PyObject* self, const glue::Args<Sig>& args) {
    std::string text(*Base);  // what None restores
    // If conversion fails inside the callback, no borrow is returned and the stored name is kept.
    auto state = Class::borrow_exclusive_after(self, [&] { return args.convert(text); });
    if (!state) return nullptr;
    state->core.*Name = SharedText(text);
    Py_RETURN_NONE;
}

constexpr auto set_method_sig = glue::method("QZRequest", "setMethod", {"method"},
    "setMethod($self, method)\n--\n\nЗаменяет метод (str); регистр букв сохраняется.");
constexpr auto set_route_sig = glue::method("QZRequest", "setRoute", {{"route", "None"}},
    "setRoute($self, route=None)\n--\n\nЗаменяет маршрут (str); None возвращает \"api\".");
constexpr auto set_transport_sig = glue::method("QZRequest", "setTransport", {{"transport", "None"}},
    "setTransport($self, transport=None)\n--\n\nЗаменяет транспорт (str); None возвращает \"qz:quik:real\".");

// These are namespace-scope constants because set_name takes their addresses as template
// arguments, which needs objects with static storage.
constexpr std::string_view kBaseMethod = frame::kBaseMethod;  // never restored: method is required
constexpr std::string_view kBaseRoute = frame::kBaseRoute;
constexpr std::string_view kBaseTransport = frame::kBaseTransport;

PyObject* get_url(PyObject* self) {
    auto state = Class::borrow_shared(self);
    return state ? url::UrlClass::wrap(state->core.url) : nullptr;
}

constexpr auto set_url_sig = glue::method("QZRequest", "setUrl", {"url"},
    "setUrl($self, url)\n--\n\nЗаменяет URL копией URL из Url; строка не принимается.");

PyObject* set_url(PyObject* self, const glue::Args<set_url_sig>& args) {
    std::optional<qzfastobjects::url::Url> url;
    // Only a successful extraction lets the borrow through, so `url` is always engaged when it is
    // moved below.
    auto state = Class::borrow_exclusive_after(self, [&] {
        url = extract_url_arg(args[0]);
        return url.has_value();
    });
    if (!state) return nullptr;
    state->core.url = std::move(*url);
    Py_RETURN_NONE;
}

constexpr auto set_cookies_sig = glue::method("QZRequest", "setCookies", {"cookies"},
    "setCookies($self, cookies)\n--\n\n"
    "Заменяет cookies целиком: dict, Cookies (их байты общие) или None (нет cookies).");

PyObject* set_cookies(PyObject* self, const glue::Args<set_cookies_sig>& args) {
    // members::set_cookies follows the property-setter convention of returning a negative value on
    // failure. An empty argument slot is passed on as None.
    if (members::set_cookies<Class>(self, args[0] ? args[0] : Py_None) < 0) return nullptr;
    Py_RETURN_NONE;
}

// Only the one value is decoded; damage on the way reads as no origin.
PyObject* get_origin(PyObject* self) {
    auto state = Class::borrow_shared(self);
    if (!state) return nullptr;
    // The two-step path looks up "qz" and then "origin" in the cookie bytes. A value that is found
    // goes through the shared value-to-Python conversion.
    constexpr std::string_view path[] = {"qz", "origin"};
    auto value = qzfastobjects::cookies::cookie_path_bytes(state->core.cookies.bytes(), path);
    if (!value) Py_RETURN_NONE;
    return conversion::value_to_py(*value);
}

// Each access builds a new view over this request rather than returning a cached one.
PyObject* get_client(PyObject* self) { return client_view_of(self); }
PyObject* get_object(PyObject* self) { return object_view_of(self); }

constexpr auto stream_source_sig = glue::method("QZRequest", "_stream_source",
    "_stream_source($self)\n--\n\n"
    "None без потокового источника, иначе (объявленный размер или None, сам источник) — для транспорта.");

constexpr auto assembly_server_sig = glue::method("QZRequest", "assembly_server",
    "assembly_server($self)\n--\n\n"
    "Классифицирует клиента по его домену (из ClientIdentity, иначе из cookies \"client\" / "
    "\"domain\") и записывает код в \"client\" / \"client-type\". Без домена — KeyError.");

PyObject* assembly_server(PyObject* self) {
    // The borrow is exclusive because assembly_server writes the client code back into the
    // request. The domain is checked first, so its absence surfaces as KeyError("domain"); any
    // later failure is raised from the error the core returns.
    auto state = Class::borrow_exclusive(self);
    if (!state) return nullptr;
    if (!server::client_domain(state->core)) return glue::raise_text(PyExc_KeyError, "domain");
    auto done = server::assembly_server(state->core);
    if (!done) return glue::raise(done.error());
    Py_RETURN_NONE;
}

PyObject* get_client_identity(PyObject* self) {
    auto state = Class::borrow_shared(self);
    if (!state) return nullptr;
    const auto& identity = state->core.client_identity;
    if (!identity) Py_RETURN_NONE;
    // All four values are created before any of them is checked, each held in a Ref, and a single
    // check then returns null if any creation failed.
    Ref domain = Ref::steal(glue::new_str(identity->domain));
    Ref client_type = Ref::steal(PyLong_FromLongLong(identity->client_type));
    // Without an address, both ip and port are None. For example, domain "d", client_type 2 and no
    // address give {"domain": "d", "client_type": 2, "ip": None, "port": None}.
    Ref ip = identity->address ? Ref::steal(glue::new_str(server::ip_address_text(*identity->address)))
                               : Ref::borrow(Py_None);
    Ref port = identity->address ? Ref::steal(PyLong_FromLong(identity->address->port)) : Ref::borrow(Py_None);
    if (!domain || !client_type || !ip || !port) return nullptr;
    Ref dict = Ref::steal(PyDict_New());
    if (!dict || PyDict_SetItemString(dict.get(), "domain", domain.get()) < 0 ||
        PyDict_SetItemString(dict.get(), "client_type", client_type.get()) < 0 ||
        PyDict_SetItemString(dict.get(), "ip", ip.get()) < 0 ||
        PyDict_SetItemString(dict.get(), "port", port.get()) < 0)
        return nullptr;
    return dict.release();
}

constexpr auto serialize_sig = glue::method("QZRequest", "serialize", {{"version", "0"}},
    "serialize($self, version=0)\n--\n\n"
    "Весь кадр запроса (bytes): заголовок и тело. version — версия протокола 0..255; кадр другой "
    "версии пишется с копии запроса. Запрос с потоковым источником не сериализуется (ValueError).");

constexpr auto serialize_header_sig = glue::method("QZRequest", "serializeHeader", {{"version", "0"}},
    "serializeHeader($self, version=0)\n--\n\n"
    "Только заголовок кадра (bytes), объявляющий тело. С потоковым источником тело объявляется "
    "длиной payloadSize, а без неё — как идущее до конца потока.");

template <const auto& Sig>
bool version_arg(const glue::Args<Sig>& args, std::uint8_t& version) {
    // version is reset to 0 first, so an omitted argument writes version 0; a given argument is
    // converted by convert_version.
    version = 0;
    return !args[0] || convert_version(args[0], version);
}

// The frame of `request` in `version`: on the request itself when that is its own version,
// else on a copy (names and cookie bytes are shared, not copied).
template <class Write>
PyObject* write_in_version(const RsQzRequest& request, std::uint8_t version, Write write) {
    if (version == request.version) return write(request);
    RsQzRequest copy = request;
    copy.version = version;
    return write(copy);
}

template <class Write>
PyObject* header_in_version(const RsQzRequest& request, std::uint8_t version, Write write) {
    // The header writer returns an expected-style result: a value becomes bytes, and an error is
    // raised as a Python exception.
    return write_in_version(request, version, [&](const RsQzRequest& r) -> PyObject* {
        auto header = write(r);
        return header ? glue::new_bytes(*header) : glue::raise(header.error());
    });
}

PyObject* serialize(PyObject* self, const glue::Args<serialize_sig>& args) {
    // Body preparation runs before the version is converted and before the shared borrow is taken;
    // if it fails, the method returns null at once.
    if (!body::prepare_wire_outside<Class>(self, message_body)) return nullptr;
    std::uint8_t version = 0;
    auto state = Class::borrow_shared_after(self, [&] { return version_arg(args, version); });
    if (!state) return nullptr;
    // The refusal comes after body preparation and version conversion, so a bad version argument
    // reports its own error first.
    if (state->stream) return glue::raise_value_error(kStreamingRefusal);
    // For example, a request of version 0 serialized with version=1 is written from a copy whose
    // version is 1, and the object's own version stays 0.
    return write_in_version(state->core, version, [](const RsQzRequest& r) { return frame_bytes(r); });
}

// A streamed body is declared, never left out: a receiver would otherwise take its bytes
// for the next frame.
PyObject* serialize_header(PyObject* self, const glue::Args<serialize_header_sig>& args) {
    if (!body::prepare_wire_outside<Class>(self, message_body)) return nullptr;
    std::uint8_t version = 0;
    auto state = Class::borrow_shared_after(self, [&] { return version_arg(args, version); });
    if (!state) return nullptr;
    if (!state->stream)
        return header_in_version(state->core, version, [](const RsQzRequest& r) { return r.serialize_header(); });
    // The mode and declared length are worked out once, outside the writer, so a copy made for
    // another version declares the same streamed body.
    const StreamHeaderMode declared = stream_header_mode(*state->stream);
    return header_in_version(state->core, version, [&](const RsQzRequest& r) {
        return r.serialize_header(declared.mode, declared.declared_length);
    });
}

// Passed as a template argument to members::deserialize together with the class.
constexpr auto deserialize_sig = glue::static_method("QZRequest", "deserialize", {"data"},
    "deserialize(data)\n--\n\nЗапрос из целого кадра (bytes); тело остаётся неразобранным до первого чтения.");


constexpr auto try_header_sig = glue::static_method("QZRequest", "try_deserialize_header", {"data"},
    "try_deserialize_header(data)\n--\n\n"
    "Заголовок кадра в начале data (bytes): None, пока он не пришёл целиком, иначе кортеж "
    "(запрос без тела, смещение тела, длина тела): длина 0 без тела, None для тела до конца потока.");


// For example, method "GET", the base transport and a URL formatting as U give "<QZRequest
// [qz:quik:real]: [GET U]>"; the method keeps its stored case.
PyObject* request_repr(PyObject* self) {
    auto state = Class::borrow_shared(self);
    if (!state) return nullptr;
    std::string text = "<QZRequest [";
    text += state->core.transport.view();
    text += "]: [";
    text += state->core.method.view();
    text += " ";
    text += state->core.url.fmt();
    text += "]>";
    return glue::new_str(text);
}

// set_name is instantiated once for each name, with the member it writes and its base name. The
// table ends with the empty entry CPython requires.
PyMethodDef methods[] = {
    glue::method_def<set_method_sig, set_name<set_method_sig, &RsQzRequest::method, &kBaseMethod>>(),
    glue::method_def<set_url_sig, set_url>(),
    glue::method_def<set_route_sig, set_name<set_route_sig, &RsQzRequest::route, &kBaseRoute>>(),
    glue::method_def<set_transport_sig, set_name<set_transport_sig, &RsQzRequest::transport, &kBaseTransport>>(),
    glue::method_def<set_cookies_sig, set_cookies>(),
    glue::method_def<stream_source_sig, members::stream_source<Class>>(),
    glue::method_def<assembly_server_sig, assembly_server>(),
    glue::method_def<serialize_sig, serialize>(),
    glue::method_def<serialize_header_sig, serialize_header>(),
    glue::method_def<deserialize_sig, members::deserialize<Class, deserialize_sig>>(),
    glue::method_def<try_header_sig, members::try_deserialize_header<Class, try_header_sig>>(),
    {},
};

// Only cookies pairs a getter with a setter; every other property is read-only. The table ends
// with an empty sentinel entry.
PyGetSetDef properties[] = {
    glue::property<get_name<&RsQzRequest::method>>("method", "Метод запроса (str) с регистром, как он задан."),
    glue::property<get_url>("url", "Новый Url с копией URL запроса; его правка не меняет запрос."),
    glue::property<get_name<&RsQzRequest::route>>("route", "Маршрут (str)."),
    glue::property<get_name<&RsQzRequest::transport>>("transport", "Транспорт (str)."),
    glue::property<members::get_cookies<Class>, members::set_cookies<Class>>(
        "cookies", "Новый Cookies над теми же байтами cookies; присваивание — как setCookies."),
    glue::property<get_origin>("origin", "Значение cookies \"qz\" / \"origin\" или None."),
    glue::property<members::get_has_payload<Class>>("hasPayload", "Есть ли тело (не пустое)."),
    glue::property<members::get_payload_size<Class>>(
        "payloadSize", "Длина байтов контейнера тела, объявленный размер потока или None."),
    glue::property<members::get_is_streaming<Class>>("is_streaming", "Держит ли запрос потоковый источник."),
    glue::property<get_client>("client", "Живое представление клиента (QzClientView) над этим запросом."),
    glue::property<get_object>("object", "Живое представление объекта (QzObjectView) над этим запросом."),
    glue::property<members::get_tdo<Class>>(
        "tdo", "Готовый awaitable: копия тела как TempDataObject или None без тела."),
    glue::property<members::get_payload<Class>>(
        "payload", "Готовый awaitable: распакованная полезная нагрузка тела или None."),
    glue::property<members::get_iter<Class>>("iter", "PayloadIter над копией тела: чтение по фрагментам."),
    glue::property<get_client_identity>(
        "client_identity", "Идентичность клиента (dict: domain, client_type, ip, port) или None."),
    {},
};

}  // namespace

// The short type name, its dotted name in the Python module and the constructor's doc text.
const glue::ClassDescription QZRequestClass::description = {"QZRequest", "qzpyobjects.net.objects.QZRequest",
                                                            construct.doc};

// Appends the constructor, repr, method and property slots to those the glue collects for the
// type.
void QZRequestClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        glue::slot::constructor<construct, request_new>(),
        glue::slot::repr<request_repr>(),
        glue::slot::methods(methods),
        glue::slot::properties(properties),
    });
}

}  // namespace qzpyobjects::message
