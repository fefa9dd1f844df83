#pragma once
// Streaming access to a message body from Python: PayloadIter (the proxy `iter` hands out),
// _ChunkAsyncIter (one chunk stream for `async for`), _PayloadAwaitable (an awaitable that
// is already complete) and ContainerInfo (a body's container header).
//
// Nothing here waits. Each Python step is one poll of a core stream or future; over a body
// in memory every poll is ready, and a poll that would have to wait for a streamed body is
// refused, since driving a stream belongs to the server's transport reactor.
//
// The message classes reach this folder only through the functions at the end.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "qzfastobjects/payload/header_future.hpp"
#include "qzfastobjects/payload/payload.hpp"
#include "qzfastobjects/payload/payload_stream.hpp"
#include "qzpyobjects/glue/class_glue.hpp"
#include "qzpyobjects/glue/python.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::payload {

namespace core = qzfastobjects::payload;

// What a _PayloadAwaitable resolves to: a value, the end of a chunk stream, or nothing any
// more once its result has been handed out.
struct ResultState {
    enum class Kind : std::uint8_t { Value, End, Taken };

    Kind kind = Kind::Taken;
    glue::Ref value;  // Kind::Value

    static ResultState of(glue::Ref value) { return {Kind::Value, std::move(value)}; }
    static ResultState end() { return {Kind::End, {}}; }
};

struct PayloadAwaitableClass : glue::NativeClass<PayloadAwaitableClass, ResultState> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

struct ContainerInfoClass : glue::NativeClass<ContainerInfoClass, core::ContainerInfo> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

// One chunk stream, and in decoded mode the bytes object its next chunk is being made in:
// made (chunk_size bytes, untouched until written) before a poll that may need it, kept with
// what it holds while the stream waits for more bytes, handed out itself once it holds a
// whole chunk, dropped at the end or on an error. The iterator thus holds, besides what its
// stream holds, at most the chunk being made; the chunk handed out is the consumer's.
struct ChunkStream {
    core::PayloadStream stream;
    glue::Ref room;
    std::uint64_t filled = 0;  // bytes of `room` written so far

    explicit ChunkStream(core::PayloadStream made) : stream(std::move(made)) {}
};

// Bound to the thread that made it: its decoder and buffers are one consumer's.
struct ChunkAsyncIterClass : glue::NativeClass<ChunkAsyncIterClass, ChunkStream> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

// Bound to the thread that made it. Holds its own copy of the body, which the chunk streams
// it opens share (they read the body where it is held) and which nothing changes.
struct PayloadIterClass : glue::NativeClass<PayloadIterClass, std::shared_ptr<const core::Payload>> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

// `iter` of a message: a PayloadIter over a copy of `body` (an in-memory body is duplicated
// whole, a streamed one shares its state), bound to the calling thread. New reference, or
// nullptr with the error set.
PyObject* make_payload_iter(const core::Payload& body);

// An awaitable already complete: `await` of it gives `value` (which it takes), once; the
// `tdo` and `payload` properties of the messages hand their results out this way. A null
// `value` is taken for a failed call whose error is set: nullptr, the error passed on.
PyObject* make_ready_awaitable(glue::Ref value);

// The opaque streaming source a message may hold instead of a body: the object given as
// payload (anything with `__aiter__`) and the size declared for it, if any.
struct StreamSource {
    glue::Ref source;
    std::optional<std::uint64_t> declared_size;
};

// `_stream_source()`: None without a source, else (declared size or None, the source).
PyObject* stream_source_tuple(const std::optional<StreamSource>& source);

}  // namespace qzpyobjects::payload
