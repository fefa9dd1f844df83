// _ChunkAsyncIter: `async for` over one chunk stream. Every __anext__ is one poll whose
// result comes back already complete.

#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/heavy_work.hpp"
#include "qzpyobjects/glue/members.hpp"
#include "qzpyobjects/payload/payload_classes.hpp"
#include "qzpyobjects/payload/poll_once.hpp"

namespace qzpyobjects::payload {
namespace {

using Chunks = ChunkAsyncIterClass;
using Kind = core::ChunkPoll::Kind;

PyObject* self_async_iterator(PyObject* self) {
    Chunks::check_thread(self);
    Py_INCREF(self);
    return self;
}

// Decoding a chunk of a compressed body can take a while: other threads run meanwhile.
// The poll touches no Python object and reads only bytes the stream holds. The stream stays
// borrowed, which no other thread can meet: the iterator is bound to the thread that made
// it, and holds a copy of the body, not the message it came from.
core::ChunkPoll poll_decoded(core::PayloadStream& stream) {
    return glue::heavy_work(static_cast<std::size_t>(stream.chunk_size()), [&] {
        return poll_once([&](core::PollContext& context) { return stream.poll_chunk(context); });
    });
}

// A raw chunk is copied once, from where the body is held straight into the bytes object
// handed out.
struct PlacedChunk {
    glue::Ref bytes;
    bool refused = false;

    static std::uint8_t* place(void* state, std::size_t n) {
        auto& self = *static_cast<PlacedChunk*>(state);
        PyObject* made = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(n));
        if (made == nullptr) {
            self.refused = true;
            return nullptr;
        }
        self.bytes = glue::Ref::steal(made);
        return reinterpret_cast<std::uint8_t*>(PyBytes_AsString(made));
    }
};

core::ChunkPoll poll_raw(core::PayloadStream& stream, PlacedChunk& placed) {
    const core::PayloadStream::ChunkPlacer placer{&placed, &PlacedChunk::place};
    return poll_once([&](core::PollContext& context) { return stream.poll_chunk_placed(context, placer); });
}

PyObject* next_chunk(PyObject* self) {
    Chunks::check_thread(self);
    auto stream = Chunks::borrow_exclusive(self);
    if (!stream) return nullptr;
    PlacedChunk placed;
    core::ChunkPoll poll = stream->decoding() ? poll_decoded(*stream) : poll_raw(*stream, placed);
    if (placed.refused) return nullptr;
    switch (poll.kind) {
        case Kind::Chunk: {
            if (placed.bytes) return make_ready_awaitable(std::move(placed.bytes));
            glue::Ref chunk = glue::Ref::steal(glue::new_bytes(poll.chunk));
            poll.chunk = {};  // the one copy is made; let the core's vector go now
            return make_ready_awaitable(std::move(chunk));
        }
        case Kind::End: return PayloadAwaitableClass::wrap(ResultState::end());
        case Kind::Pending:
            // The stream stays as it was: polled again once more bytes are there, it goes on.
            return glue::raise_value_error("streaming payload requires the qzpyserver transport reactor");
        case Kind::Error: return glue::raise(poll.error);  // the stream is done from now on
    }
    return nullptr;
}

}  // namespace

const glue::ClassDescription ChunkAsyncIterClass::description = {
    "_ChunkAsyncIter", "qzpyobjects.net.objects._ChunkAsyncIter",
    "Асинхронный итератор по фрагментам тела сообщения для async for. Создаётся методами raw, tdo "
    "и payload объекта PayloadIter.\n\n"
    "Каждый фрагмент — bytes ровно заданного размера, кроме последнего. Ожидания нет: тело в "
    "памяти отдаётся сразу, а тело, которое ещё приходит потоком, читает транспорт qzpyserver; "
    "здесь такое чтение даёт ValueError. Объект привязан к потоку, в котором создан.",
    false, "_qzobjects::payload::ChunkAsyncIter"};

void ChunkAsyncIterClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        glue::slot::aiter<self_async_iterator>(),
        glue::slot::anext<next_chunk>(),
    });
}

}  // namespace qzpyobjects::payload
