#pragma once
// The members QZRequest and _QZResponse have in common, written once over the class: each
// reads or edits the core message's cookies and body and the streaming source beside it.
// `Class` is a NativeClass whose value is a MessageState.

#include <optional>
#include <utility>

#include "qzfastobjects/body/temp_data_object.hpp"
#include "qzpyobjects/body/temp_data_object_class.hpp"
#include "qzpyobjects/body/body_work.hpp"
#include "qzpyobjects/cookies/cookies_class.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/heavy_work.hpp"
#include "qzpyobjects/glue/ref.hpp"
#include "qzpyobjects/message/message_args.hpp"
#include "qzpyobjects/message/message_results.hpp"
#include "qzpyobjects/message/message_state.hpp"
#include "qzpyobjects/payload/payload_classes.hpp"

namespace qzpyobjects::message::members {

// A new Cookies sharing the message's immutable cookie bytes.
template <class Class>
PyObject* get_cookies(PyObject* self) {
    auto state = Class::borrow_shared(self);
    return state ? cookies::CookiesClass::wrap(state->core.cookies) : nullptr;
}

// The whole store is replaced, and only once the argument converted: the message is held
// for the replacement alone, not while a dict's values run their own code.
template <class Class>
int set_cookies(PyObject* self, PyObject* value) {
    std::optional<cookies::Store> store;
    auto state = Class::borrow_exclusive_after(self, [&] {
        store = cookies::extract_cookies_arg(value);
        return store.has_value();
    });
    if (!state) return -1;
    state->core.cookies = std::move(*store);
    return 0;
}

inline bool body_is_empty(const qzfastobjects::payload::Payload& body) {
    const auto* eager = body.eager();
    return eager && eager->is_empty();
}

template <class Class>
PyObject* get_has_payload(PyObject* self) {
    auto state = Class::borrow_shared(self);
    return state ? PyBool_FromLong(!body_is_empty(state->core.body)) : nullptr;
}

// The declared size of a source; else the length of the body's container bytes (a
// compressed body is compressed once, and kept).
template <class Class>
PyObject* get_payload_size(PyObject* self) {
    if (!body::prepare_wire_outside<Class>(self, message_body)) return nullptr;
    auto state = Class::borrow_shared(self);
    if (!state) return nullptr;
    if (state->stream) {
        if (!state->stream->declared_size) Py_RETURN_NONE;
        return PyLong_FromUnsignedLongLong(*state->stream->declared_size);
    }
    auto bytes = qzfastobjects::payload::wire_payload_size(state->core.body);
    if (!bytes) return glue::raise(bytes.error());
    if (!*bytes) Py_RETURN_NONE;
    return PyLong_FromSize_t(**bytes);
}

template <class Class>
PyObject* get_is_streaming(PyObject* self) {
    auto state = Class::borrow_shared(self);
    return state ? PyBool_FromLong(state->stream.has_value()) : nullptr;
}

template <class Class>
PyObject* stream_source(PyObject* self) {
    auto state = Class::borrow_shared(self);
    return state ? payload::stream_source_tuple(state->stream) : nullptr;
}

// A body still arriving as a stream reads as an empty TempDataObject, without an error.
template <class Class>
PyObject* get_tdo(PyObject* self) {
    auto state = Class::borrow_shared(self);
    if (!state) return nullptr;
    if (body_is_empty(state->core.body)) return payload::make_ready_awaitable(glue::Ref::borrow(Py_None));
    qzfastobjects::body::TempDataObject copy = state->core.body.clone().into_tdo();
    return payload::make_ready_awaitable(glue::Ref::steal(body::TempDataObjectClass::wrap(std::move(copy))));
}

// Unpacks the body in place (once); a failed unpacking leaves it packed. A stream that has
// ended is gathered into the body first.
template <class Class>
PyObject* payload_now(PyObject* self) {
    if (auto state = Class::borrow_exclusive(self)) state->core.body.take_stream_bytes();
    else return nullptr;
    return body::read_unpacked<Class>(self, message_body, body::kPayloadReader,
                                      [](const auto* body) { return payload_to_py(body); });
}

template <class Class>
PyObject* get_payload(PyObject* self) {
    return payload::make_ready_awaitable(glue::Ref::steal(payload_now<Class>(self)));
}

template <class Class>
PyObject* get_iter(PyObject* self) {
    auto state = Class::borrow_shared(self);
    if (!state) return nullptr;
    if (state->stream) return glue::raise_value_error(kStreamingRefusal);
    return payload::make_payload_iter(state->core.body);
}

// A message from one whole frame; its body stays packed until first read. Always the base
// class: a subclass may need construction arguments this cannot know.
template <class Class, const auto& Sig>
PyObject* deserialize(PyObject*, const glue::Args<Sig>& args) {
    qzfastobjects::common::ByteSpan data;
    if (!args.convert(data)) return nullptr;
    auto parsed = decltype(Class::value(nullptr).core)::deserialize(data);
    if (!parsed) return glue::raise(parsed.error());
    return Class::emplace(std::move(*parsed), std::nullopt);
}

// The header at the start of `data`: None while it is incomplete, else
// (message without body, body offset, body length).
template <class Class, const auto& Sig>
PyObject* try_deserialize_header(PyObject*, const glue::Args<Sig>& args) {
    qzfastobjects::common::ByteSpan data;
    if (!args.convert(data)) return nullptr;
    auto parsed = decltype(Class::value(nullptr).core)::deserialize_header(data);
    if (!parsed) {
        if (parsed.error().kind() == qzfastobjects::common::WireError::Kind::Truncated) Py_RETURN_NONE;
        return glue::raise(parsed.error());
    }
    PyObject* message = Class::emplace(std::move(parsed->message), std::nullopt);
    return header_probe_result(message, parsed->header_length, parsed->payload_mode, parsed->declared_length);
}

}  // namespace qzpyobjects::message::members
