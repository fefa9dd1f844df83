// PayloadIter: what `request.iter` and `response.iter` give. It holds its own copy of the
// body and opens a fresh, independent chunk stream over it on every call, so one iterator
// can be read any number of times and never changes its message. The streams share that
// copy instead of copying it again: nothing ever changes it.

#include <cstdint>

#include "qzfastobjects/payload/limits.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/members.hpp"
#include "qzpyobjects/payload/payload_classes.hpp"
#include "qzpyobjects/payload/poll_once.hpp"

namespace qzpyobjects::payload {
namespace {

using Iter = PayloadIterClass;

constexpr auto raw_sig = glue::method("PayloadIter", "raw", {{"chunk_size", "..."}},
    "raw($self, chunk_size=...)\n--\n\n"
    "Асинхронный итератор (_ChunkAsyncIter) по байтам контейнера в том виде, в каком он "
    "передаётся: заголовок и полезная нагрузка, сжатая, если контейнер сжат.\n\n"
    "chunk_size — размер фрагмента в байтах, по умолчанию 65536; 0 читается как 1, значения "
    "больше 16777216 — как 16777216. Все фрагменты, кроме последнего, ровно этого размера.");

constexpr auto tdo_sig = glue::method("PayloadIter", "tdo", {{"chunk_size", "..."}},
    "tdo($self, chunk_size=...)\n--\n\n"
    "То же, что raw: фрагменты байтов контейнера (TempDataObject) в том виде, в каком он "
    "передаётся. chunk_size — как у raw.");

constexpr auto payload_sig = glue::method("PayloadIter", "payload", {{"chunk_size", "..."}},
    "payload($self, chunk_size=...)\n--\n\n"
    "Асинхронный итератор (_ChunkAsyncIter) по полезной нагрузке контейнера: заголовок "
    "контейнера отброшен, сжатие снято. chunk_size — как у raw.");

// raw, tdo and payload: a new stream over the held body. Building never fails; an error of
// the body comes out of the first __anext__ (of a compressed body's frames, out of the
// __anext__ that reaches it).
template <const auto& Sig, bool Decode>
PyObject* open_stream(PyObject* self, const glue::Args<Sig>& args) {
    Iter::check_thread(self);
    auto body = Iter::borrow_shared(self);
    if (!body) return nullptr;
    std::uint64_t chunk_size = core::kDefaultChunkSize;
    if (!args.convert(chunk_size)) return nullptr;
    return ChunkAsyncIterClass::emplace(core::PayloadStream(*body, chunk_size, Decode));
}

bool is_empty(const core::Payload& body) {
    const auto* eager = body.eager();
    return eager && eager->is_empty();
}

// Errors are raised here, when `header` is read, not when its result is awaited.
PyObject* header(PyObject* self) {
    Iter::check_thread(self);
    auto body = Iter::borrow_shared(self);
    if (!body) return nullptr;
    if (is_empty(**body)) return make_ready_awaitable(glue::Ref::borrow(Py_None));
    core::PayloadHeaderFuture future = core::probe_container_info(**body);
    core::HeaderPoll poll = poll_once([&](core::PollContext& context) { return future.poll(context); });
    if (!poll) return glue::raise_value_error("streaming payload header requires the qzpyserver transport reactor");
    if (!poll->has_value()) {
        // A body's own fault reads as its WireError; the stream's state as the stream error.
        const core::PayloadError& error = poll->error();
        if (error.kind() == core::PayloadError::Kind::Wire) return glue::raise(error.wire_error());
        return glue::raise(error);
    }
    return make_ready_awaitable(glue::Ref::steal(ContainerInfoClass::wrap(**poll)));
}

PyMethodDef methods[] = {
    glue::method_def<raw_sig, open_stream<raw_sig, false>>(),
    glue::method_def<tdo_sig, open_stream<tdo_sig, false>>(),
    glue::method_def<payload_sig, open_stream<payload_sig, true>>(),
    {},
};

PyGetSetDef properties[] = {
    glue::property<header>("header",
                           "Заголовок контейнера тела, не трогая самого тела: awaitable, который даёт "
                           "ContainerInfo, или None, если тела нет."),
    {},
};

}  // namespace

const glue::ClassDescription PayloadIterClass::description = {
    "PayloadIter", "qzpyobjects.net.objects.PayloadIter",
    "Потоковый доступ к телу сообщения: объект, который возвращают request.iter и response.iter.\n\n"
    "Держит собственную копию тела, снятую при чтении iter. Методы raw, tdo и payload каждый раз "
    "открывают новый независимый поток фрагментов для async for; свойство header даёт заголовок "
    "контейнера. Объект привязан к потоку, в котором создан.",
    false, "_qzobjects::payload::PayloadIter"};

void PayloadIterClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        glue::slot::methods(methods),
        glue::slot::properties(properties),
    });
}

PyObject* make_payload_iter(const core::Payload& body) {
    return Iter::wrap(std::make_shared<const core::Payload>(body.clone()));
}

}  // namespace qzpyobjects::payload
