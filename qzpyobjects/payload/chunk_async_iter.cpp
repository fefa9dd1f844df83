// _ChunkAsyncIter: `async for` over one chunk stream. Every __anext__ is one poll whose
// result comes back already complete.

#include <cstdint>
#include <utility>

#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/heavy_work.hpp"
#include "qzpyobjects/glue/members.hpp"
#include "qzpyobjects/glue/planned_bytes.hpp"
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

// A decoded chunk is made in a bytes object of the chunk size, made before the poll (with the
// lock held, as every new object is) and handed out itself when it holds a whole chunk, so
// that its bytes are written once and never copied. The stream's own last chunk may be
// shorter: the limited API cannot shrink a bytes object, so that one is copied once into an
// object of its length, by which time the stream has let its decoder go.
//
// Decoding a chunk of a compressed body can take a while: other threads run meanwhile.
// The poll touches no Python object: it reads only bytes the stream holds and writes only
// into the room, which no one else can see yet. The stream stays borrowed, which no other
// thread can meet: the iterator is bound to the thread that made it, and holds a copy of
// the body, not the message it came from.
bool make_room(ChunkStream& chunks) {
    if (chunks.room || chunks.stream.finished()) return true;
    PyObject* room = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(chunks.stream.chunk_size()));
    if (room == nullptr) return false;
    chunks.room = glue::Ref::steal(room);
    chunks.filled = 0;
    return true;
}

core::ChunkPoll poll_decoded(ChunkStream& chunks) {
    core::ChunkRoom room{nullptr, chunks.filled};
    if (chunks.room) room.data = reinterpret_cast<std::uint8_t*>(PyBytes_AsString(chunks.room.get()));
    core::PayloadStream& stream = chunks.stream;
    core::ChunkPoll poll = glue::heavy_work(static_cast<std::size_t>(stream.chunk_size()), [&] {
        return poll_once([&](core::PollContext& context) { return stream.poll_chunk_into(context, room); });
    });
    chunks.filled = room.filled;
    return poll;
}

// The chunk a decoded poll made: the room itself when whole, else a copy of its bytes.
glue::Ref take_room(ChunkStream& chunks) {
    glue::Ref room = std::move(chunks.room);
    const std::uint64_t filled = std::exchange(chunks.filled, 0);
    if (filled == chunks.stream.chunk_size()) return room;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(PyBytes_AsString(room.get()));
    return glue::Ref::steal(glue::copied_bytes(qzfastobjects::common::ByteSpan(bytes, filled)));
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
    auto chunks = Chunks::borrow_exclusive(self);
    if (!chunks) return nullptr;
    const bool decoding = chunks->stream.decoding();
    if (decoding && !make_room(*chunks)) return nullptr;
    PlacedChunk placed;
    const core::ChunkPoll poll = decoding ? poll_decoded(*chunks) : poll_raw(chunks->stream, placed);
    if (placed.refused) return nullptr;
    switch (poll.kind) {
        case Kind::Chunk: {
            glue::Ref chunk = decoding ? take_room(*chunks) : std::move(placed.bytes);
            if (!chunk) return nullptr;
            return make_ready_awaitable(std::move(chunk));
        }
        case Kind::End:
            chunks->room = glue::Ref();
            return PayloadAwaitableClass::wrap(ResultState::end());
        case Kind::Pending:
            // The stream stays as it was, and the room keeps what it holds: polled again once
            // more bytes are there, it goes on.
            return glue::raise_value_error("streaming payload requires the qzpyserver transport reactor");
        case Kind::Error:
            chunks->room = glue::Ref();
            return glue::raise(poll.error);  // the stream is done from now on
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
