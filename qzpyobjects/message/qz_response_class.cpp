/*
 * Builds the _QZResponse Python type over a ResponseState. The constructor turns a command value,
 * a payload or streaming source, and cookies into a core response; properties expose the command
 * and the body, and serialize writes a version-0 frame. Reads go through a shared borrow of the
 * state, and the body-reading, cookie, streaming and parsing members are the same templates
 * QZRequest instantiates. A response with a stream source keeps an Empty body, so serialize
 * refuses it and serializeHeader declares the streamed body instead.
 */
#include "qzpyobjects/message/qz_response_class.hpp"

#include <cstdint>
#include <optional>
#include <utility>

#include "qzpyobjects/body/temp_data_object_class.hpp"
#include "qzpyobjects/commands/command_object.hpp"
#include "qzpyobjects/cookies/cookies_class.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/members.hpp"
#include "qzpyobjects/message/message_members.hpp"

namespace qzpyobjects::message {
namespace {

using Class = QZResponseClass;
using qzfastobjects::common::ByteSpan;
using qzfastobjects::message::RsQzResponse;

// Four parameters, indexed by response_new as args[0] command, args[1] payload, args[2] cookies
// and args[3] payloadSize.
constexpr auto construct = glue::constructor("_QZResponse",
    {"command", {"payload", "None"}, {"cookies", "None"}, {"payloadSize", "None"}},
    "_QZResponse(command, payload=None, cookies=None, payloadSize=None)\n--\n\n"
    "Нативное ядро ответа протокола: команда (bool, int, str или bytes), cookies и тело. payload — "
    "значение тела (STP), TempDataObject или потоковый источник (объект с __aiter__), который "
    "отправляет транспорт; payloadSize объявляет длину такого тела. Класс можно наследовать: "
    "конструктор создаёт экземпляр вызванного подкласса.");

PyObject* response_new(PyTypeObject* type, const glue::Args<construct>& args) {
    std::optional<std::int64_t> payload_size;
    // payloadSize is converted before anything else, so a bad size fails before the payload is
    // probed.
    if (args[3]) {
        std::int64_t size = 0;
        if (!args.convert_one<3>(size)) return nullptr;
        payload_size = size;
    }
    ResponseState state;
    // As for requests, the payload is probed as a stream first and converted into a body only when
    // no stream source is found.
    if (!probe_stream_source(args[1], payload_size, state.stream)) return nullptr;
    if (!state.stream) {
        auto body = body::body_arg_to_tdo(args[1]);
        if (!body) return nullptr;
        state.core.body = std::move(*body);
    }
    // From here on, any failure returns null and discards the partly filled local state; nothing
    // is wrapped until every argument has converted.
    auto command = commands::command_value_from_py(args[0]);
    if (!command) return nullptr;
    auto cookies = cookies::extract_cookies_arg(args[2]);
    if (!cookies) return nullptr;
    state.core.command = std::move(*command);
    state.core.cookies = std::move(*cookies);
    // The called type is used, which lets a Python subclass construct instances of itself.
    return Class::wrap_of_type(type, std::move(state));
}

// The command as stored: the text "ok" stays text until the frame writes it as true.
PyObject* get_command(PyObject* self) {
    auto state = Class::borrow_shared(self);
    return state ? commands::CommandObjectClass::wrap(state->core.command) : nullptr;
}

// Where the command property wraps the stored command in a CommandObject, this returns a plain
// Python value converted from it.
PyObject* get_command_value(PyObject* self) {
    auto state = Class::borrow_shared(self);
    return state ? commands::cmdvalue_to_py(state->core.command) : nullptr;
}

constexpr auto stream_source_sig = glue::method("_QZResponse", "_stream_source",
    "_stream_source($self)\n--\n\n"
    "None без потокового источника, иначе (объявленный размер или None, сам источник) — для транспорта.");

constexpr auto payload_now_sig = glue::method("_QZResponse", "_payload_now",
    "_payload_now($self)\n--\n\n"
    "Распакованная полезная нагрузка тела или None — сразу, без awaitable; для синхронного чтения "
    "тела в памяти.");

constexpr auto serialize_sig = glue::method("_QZResponse", "serialize",
    "serialize($self)\n--\n\n"
    "Весь кадр ответа (bytes), версия 0; команда \"ok\" пишется как true. Ответ с потоковым "
    "источником не сериализуется (ValueError).");

constexpr auto serialize_header_sig = glue::method("_QZResponse", "serializeHeader",
    "serializeHeader($self)\n--\n\n"
    "Только заголовок кадра (bytes). С потоковым источником тело объявляется длиной payloadSize, "
    "а без неё — как идущее до конца потока.");

PyObject* serialize(PyObject* self) {
    // The order matches QZRequest.serialize: prepare the body, borrow the state, refuse a stream,
    // then write. With no version argument, the frame is always written from the response as
    // stored.
    if (!body::prepare_wire_outside<Class>(self, message_body)) return nullptr;
    auto state = Class::borrow_shared(self);
    if (!state) return nullptr;
    if (state->stream) return glue::raise_value_error(kStreamingRefusal);
    return frame_bytes(state->core);
}

PyObject* serialize_header(PyObject* self) {
    if (!body::prepare_wire_outside<Class>(self, message_body)) return nullptr;
    auto state = Class::borrow_shared(self);
    if (!state) return nullptr;
    // The immediately invoked lambda lets a single `header` hold either branch's result. Its
    // return type is deduced, so both calls must yield the same type. Without a stream, the header
    // comes from serialize_payload_frame, not the plain serialize_header the request uses.
    auto header = [&] {
        if (!state->stream) return state->core.serialize_payload_frame();
        const StreamHeaderMode declared = stream_header_mode(*state->stream);
        return state->core.serialize_header(declared.mode, declared.declared_length);
    }();
    if (!header) return glue::raise(header.error());
    return glue::new_bytes(*header);
}

constexpr auto deserialize_sig = glue::static_method("_QZResponse", "deserialize", {"data"},
    "deserialize(data)\n--\n\n"
    "Ответ из целого кадра (bytes), всегда экземпляр _QZResponse; тело остаётся неразобранным до "
    "первого чтения.");


constexpr auto try_header_sig = glue::static_method("_QZResponse", "try_deserialize_header", {"data"},
    "try_deserialize_header(data)\n--\n\n"
    "Заголовок кадра в начале data (bytes): None, пока он не пришёл целиком, иначе кортеж "
    "(ответ без тела, смещение тела, длина тела): длина 0 без тела, None для тела до конца потока.");


// Unlike QZRequest, this table has _payload_now and no setters for names or URL. It ends with the
// empty sentinel entry.
PyMethodDef methods[] = {
    glue::method_def<stream_source_sig, members::stream_source<Class>>(),
    glue::method_def<payload_now_sig, members::payload_now<Class>>(),
    glue::method_def<serialize_sig, serialize>(),
    glue::method_def<serialize_header_sig, serialize_header>(),
    glue::method_def<deserialize_sig, members::deserialize<Class, deserialize_sig>>(),
    glue::method_def<try_header_sig, members::try_deserialize_header<Class, try_header_sig>>(),
    {},
};

// Only cookies has a setter; every other property is read-only.
PyGetSetDef properties[] = {
    glue::property<get_command>("command", "Новый CommandObject с копией команды (текст \"ok\" остаётся текстом)."),
    glue::property<get_command_value>("command_value", "Команда как простое значение: bool, int, str или bytes."),
    glue::property<members::get_cookies<Class>, members::set_cookies<Class>>(
        "cookies", "Новый Cookies над теми же байтами cookies; присваивается dict, Cookies или None."),
    glue::property<members::get_has_payload<Class>>("hasPayload", "Есть ли тело (не пустое)."),
    glue::property<members::get_payload_size<Class>>(
        "payloadSize", "Длина байтов контейнера тела, объявленный размер потока или None."),
    glue::property<members::get_is_streaming<Class>>("is_streaming", "Держит ли ответ потоковый источник."),
    glue::property<members::get_tdo<Class>>(
        "tdo", "Готовый awaitable: копия тела как TempDataObject или None без тела."),
    glue::property<members::get_payload<Class>>(
        "payload", "Готовый awaitable: распакованная полезная нагрузка тела или None."),
    glue::property<members::get_iter<Class>>("iter", "PayloadIter над копией тела: чтение по фрагментам."),
    {},
};

}  // namespace

// Ends with true, a field that QZRequest's description leaves out.
const glue::ClassDescription QZResponseClass::description = {"_QZResponse", "qzpyobjects.net.objects._QZResponse",
                                                             construct.doc, true};

// Unlike QZRequest, no repr slot is added.
void QZResponseClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        glue::slot::constructor<construct, response_new>(),
        glue::slot::methods(methods),
        glue::slot::properties(properties),
    });
}

}  // namespace qzpyobjects::message
