// PayloadIter over bodies held in memory, as `request.iter` makes it: chunks of every size
// through raw, tdo and payload, by hand and under asyncio, the container header, the
// chunk_size argument, and bodies whose errors come out of the first step.

#include <string>
#include <vector>

#include "qzfastobjects/body/itp.hpp"
#include "qzfastobjects/body/stp.hpp"
#include "qzfastobjects/body/temp_data_object.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzpyobjects/payload/payload_classes.hpp"
#include "tests/qzfastobjects/compress/zstd_frames.hpp"
#include "tests/qzfastobjects/payload/payload_test_support.hpp"
#include "tests/qzpyobjects/payload/python_scope.hpp"

namespace qzpyobjects::payload {
namespace {

using qzfastobjects::body::PackedValue;

using namespace qzfastobjects;
using body::Itp;
using body::Stp;
using body::TempDataObject;
using common::Bytes;
using compress::CompressionInfo;
using qzfastobjects::payload::testing::hex;
using qzfastobjects::payload::testing::pattern;
using serialization::Value;
using testing::py_bytes;
using testing::PythonScope;

// The four fields that `info.compression` reports for these bodies as the tuple (1, 0, 0, 1).
const CompressionInfo kZstdBalanced{1, 0, 0, 1};

// The encoded form of a value, which is what `payload()` yields, joined, for a body holding that
// value.
Bytes msgpack(const Value& value) { return serialization::encode_value_to_vec(value).value(); }

struct BodyCase {
    const char* name;
    TempDataObject body;
    Bytes payload;       // what payload() yields, joined
    std::string header;  // Python expression for `await iter.header`, with `info` bound to it
};

// The cases cover STP and ITP, stored and compressed, bodies built in memory and bytes as
// received, and the empty body whose header is None.
std::vector<BodyCase> body_cases() {
    const Value hello = serialization::Str{"hello"};
    const Value big = serialization::Bin{pattern(150000)};
    // This is the wire form of the first case. The "raw bytes as received" case feeds it back so
    // that a received body must read the same as one built in memory.
    const Bytes stp_hello = Stp{PackedValue(hello), 0, {}}.encode().value();
    return {
        {"stp", Stp{PackedValue(hello), 0, {}}, msgpack(hello),
         "repr(info) == 'ContainerInfo(kind=stp, version=0, payload_offset=4)' and info.kind == 'stp' and "
         "info.type_code == 2 and info.version == 0 and info.compression == (0, 0, 0, 0)"},
        {"stp nil (a message built without payload)", Stp{}, hex("C0"),
         "info.kind == 'stp' and info.type_code == 2 and info.payload_offset == 4"},
        {"stp version 7, compressed", Stp{PackedValue(big), 7, kZstdBalanced}, msgpack(big),
         "info.kind == 'stp' and info.version == 7 and info.compression == (1, 0, 0, 1) and "
         "repr(info) == 'ContainerInfo(kind=stp, version=7, payload_offset=4)'"},
        {"itp custom, stored", Itp{pattern(100000, 2), intype::Interpretator::custom("blob"), 3, CompressionInfo{}},
         pattern(100000, 2),
         "info.kind == 'itp' and info.type_code == 1 and info.version == 3 and info.compression == (0, 0, 0, 0) "
         "and info.payload_offset == 2 + 2 + 1 + 4 + 1 + 1"},
        {"itp custom, compressed", Itp{pattern(70000, 3), intype::Interpretator::custom("blob"), 0, kZstdBalanced},
         pattern(70000, 3), "info.kind == 'itp' and info.compression == (1, 0, 0, 1)"},
        {"raw bytes as received", TempDataObject::raw(stp_hello), msgpack(hello),
         "repr(info) == 'ContainerInfo(kind=stp, version=0, payload_offset=4)'"},
        {"empty", TempDataObject::empty(), {}, "info is None"},
    };
}

class InMemoryBody : public ::testing::Test {
protected:
    // A scope holding `it` (a PayloadIter over `body`), `raw` (its wire bytes) and `payload`.
    static void bind(PythonScope& py, const TempDataObject& body, const Bytes& payload) {
        // Each `make_payload_iter` call makes its own iterator over the body, so every scope
        // starts from an unread one.
        py.set("it", make_payload_iter(core::Payload(body)));
        // `value_or` makes `raw` b'' when `to_bytes` holds no bytes.
        py.set("raw", py_bytes(body.to_bytes().value().value_or(Bytes{})));
        py.set("payload", py_bytes(payload));
    }
};

// For each case, every chunk size goes through raw, tdo and payload, both stepped by hand and
// drained under asyncio, and is compared with `cut` of the joined bytes. The tdo chunks are
// compared with the raw wire bytes.
TEST_F(InMemoryBody, ChunksOfEverySizeByHandAndUnderAsyncio) {
    for (const BodyCase& c : body_cases()) {
        SCOPED_TRACE(c.name);
        PythonScope py;
        bind(py, c.body, c.payload);
        // 16777217 is one byte above the 16 MiB cap. Sizes under 64 on bodies above 4096 bytes are
        // skipped to keep the run short.
        py.run(R"py(
sizes = [0, 1, 3, 4, 7, 4096, 65536, 16777217]
for size in sizes:
    if size < 64 and len(raw) > 4096:
        continue  # byte-sized chunks of big bodies add nothing the small ones miss
    for name, whole in (("raw", raw), ("tdo", raw), ("payload", payload)):
        want = cut(whole, size)
        got = drain(getattr(it, name)(size))
        assert got == want and all(type(chunk) is bytes for chunk in got), (name, size)
        assert drain_async(getattr(it, name)(chunk_size=size)) == want, (name, size)
assert drain(it.raw()) == cut(raw, 65536)       # the default chunk size
assert drain(it.payload()) == cut(payload, 65536)
)py");
    }
}

// The header is read first and `raw(5)` still yields the whole body from its first byte, so
// reading the header consumes nothing of the stream.
TEST_F(InMemoryBody, HeaderIsReadWithoutTouchingTheBody) {
    for (const BodyCase& c : body_cases()) {
        SCOPED_TRACE(c.name);
        PythonScope py;
        bind(py, c.body, c.payload);
        // `c.header` is spliced in as the expression of an assert, with `info` already bound by
        // the step above it.
        py.run("kind, info = step(it.header)\nassert kind == 'value'\nassert " + c.header + ", info\n" +
               "async def header_of(i):\n    return await i.header\n"
               "assert repr(asyncio.run(header_of(it))) == repr(info)\n"
               "assert drain(it.raw(5)) == cut(raw, 5)\n");
    }
}

// The examples the classes are described by, on a body whose wire form is 10 bytes.
TEST_F(InMemoryBody, TenByteBodyInChunksOfFour) {
    // The value "hello" packs to six bytes (A5 plus five letters). With the four-byte header
    // (payload_offset=4), the wire form is 10 bytes, giving raw chunks of 4, 4, 2 and payload
    // chunks of 4, 2.
    PythonScope py;
    bind(py, Stp{PackedValue(serialization::Value(serialization::Str{"hello"})), 0, {}}, hex("A5 68 65 6C 6C 6F"));
    py.run(R"py(
assert len(raw) == 10
assert [len(c) for c in drain_async(it.raw(4))] == [4, 4, 2]
assert drain_async(it.tdo(4)) == drain_async(it.raw(4))
assert drain(it.payload(4)) == [b"\xa5hel", b"lo"]
chunks = it.raw(4)
assert chunks.__aiter__() is chunks
assert len(drain(chunks)) == 3
# Ended streams stay ended.
assert step(chunks.__anext__()) == ("end", None)
assert step(chunks.__anext__()) == ("end", None)
)py");
}

TEST_F(InMemoryBody, IteratorsAndStreamsAreIndependent) {
    PythonScope py;
    // Both iterators are made from this same Payload, and its in-memory form gives the wire bytes
    // compared below.
    core::Payload body(TempDataObject(Stp{PackedValue(serialization::Value(serialization::Bin{pattern(300)})), 0, {}}));
    py.set("first", make_payload_iter(body));
    py.set("second", make_payload_iter(body));
    py.set("raw", py_bytes(body.eager()->to_bytes().value().value()));
    // Stream `a` is stepped once before `second` and `b` are drained whole, and then `a` goes on
    // from its second chunk. Iterators, and streams of one iterator, keep no shared position.
    py.run(R"py(
a, b = first.raw(100), first.raw(100)
assert step(a.__anext__())[1] == raw[:100]
assert drain(second.raw(100)) == cut(raw, 100)   # another iterator: untouched
assert drain(b) == cut(raw, 100)                  # another stream of the same iterator: from the start
assert drain(a) == cut(raw, 100)[1:]
assert drain(first.raw(100)) == cut(raw, 100)     # an iterator can be read any number of times
)py");
    // The iterators hold copies: replacing the message's body does not reach them.
    body = core::Payload(TempDataObject::empty());
    // The 300-byte body's wire form fits in one chunk of 1000, and `second` still reports an STP
    // header after the message's body was replaced.
    py.run("assert drain(first.raw(1000)) == [raw] and step(second.header)[1].kind == 'stp'");
}

TEST_F(InMemoryBody, ChunkSizeArgument) {
    PythonScope py;
    bind(py, Stp{PackedValue(serialization::Value(serialization::Str{"hello"})), 0, {}}, hex("A5 68 65 6C 6C 6F"));
    // -1 and 2**64 lie outside an unsigned 64-bit size and raise OverflowError; a str and a float
    // raise TypeError; each error carries the same note. 0 reads as 1, True passes as an int, and
    // 2**64 - 1 is held to 16 MiB, so the 10-byte body comes out in one chunk.
    py.run(R"py(
note = ["while processing 'chunk_size'"]
for bad, error_type in ((-1, OverflowError), (2**64, OverflowError), ("4", TypeError), (4.0, TypeError)):
    for name in ("raw", "tdo", "payload"):
        error = raised(lambda: getattr(it, name)(bad))
        assert type(error) is error_type, (name, bad, error)
        assert error.__notes__ == note, (name, bad, error.__notes__)
assert drain(it.raw(0)) == drain(it.raw(1)) == cut(raw, 1)
assert drain(it.raw(True)) == cut(raw, 1)    # an int
assert drain(it.raw(2**64 - 1)) == [raw]    # held at 16 MiB
error = raised(lambda: it.raw(1, 2))
assert type(error) is TypeError
assert str(error) == "PayloadIter.raw() takes from 0 to 1 positional arguments but 2 were given", str(error)
error = raised(lambda: it.payload(size=3))
assert str(error) == "PayloadIter.payload() got an unexpected keyword argument 'size'", str(error)
)py");
}

// An error of the body is not raised when the stream is made but by its first step, and
// the stream is over after it; the header reports the wire error itself.
TEST_F(InMemoryBody, BodyErrorsComeOutOfTheFirstStep) {
    // `error` is the prefix that the message must start with. A bare "payload wire error: " only
    // requires the kind of error where its detail is not fixed.
    const struct Case {
        const char* name;
        TempDataObject body;
        const char* call;
        std::string error;
    } cases[] = {
        {"unknown container, decoded", TempDataObject::raw(hex("00 09 00")), "payload",
         "payload wire error: invalid wire data: unsupported container type"},
        {"one byte, decoded", TempDataObject::raw(hex("00")), "payload", "payload wire error: truncated wire buffer"},
        {"unencodable value, raw", Stp{PackedValue(Value(serialization::Timestamp{1'000'000'000, 0})), 0, {}}, "raw",
         "payload wire error: "},
        {"compressed payload that is no zstd frame", TempDataObject::raw(hex("00 02 00 80 01 02 03")), "payload",
         "payload wire error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PythonScope py;
        py.set("it", make_payload_iter(core::Payload(c.body)));
        py.set("call", PyUnicode_FromString(c.call));
        py.set("expected", PyUnicode_FromString(c.error.c_str()));
        // Making the stream raises nothing; its first step raises ValueError and the next gives
        // the end. A fresh stream drained under asyncio raises the same error.
        py.run(R"py(
chunks = getattr(it, call)(4)
error = raised(lambda: chunks.__anext__())
assert type(error) is ValueError and str(error).startswith(expected), error
assert step(chunks.__anext__()) == ("end", None)
error = raised(lambda: drain_async(getattr(it, call)(4)))
assert type(error) is ValueError and str(error).startswith(expected), error
)py");
    }
}

// A compressed body whose frame turns corrupt after 70000 bytes: the whole chunks before the
// fault come out, then the error, then the end; a chunk still being made is no chunk.
TEST_F(InMemoryBody, ErrorAfterPartialOutput) {
    // Worked for the cases below: 70000 bytes make 17 whole chunks of 4096 (69632), leaving 368
    // that are dropped; one chunk of 65536, leaving 4464; and no chunk of 16 MiB.
    Bytes body = hex("00 02 00 80");  // STP, zstd on
    common::append(body, compress::testing::frame_header(std::nullopt, 17));
    compress::testing::add_raw_block(body, std::string(70000, 'x'), false);
    // A block of the reserved type, marked last, is where decompression fails after the 70000 raw
    // bytes before it.
    compress::testing::add_block(body, static_cast<compress::testing::BlockType>(3), 1, hex("00"), true);  // reserved
    PythonScope py;
    py.set("it", make_payload_iter(core::Payload(TempDataObject::raw(body))));
    py.run(R"py(
FAILED = "payload wire error: invalid wire data: zstd decompression failed"
for size, whole in ((4096, 17), (65536, 1), (16777216, 0)):
    chunks = it.payload(size)
    for _ in range(whole):
        assert step(chunks.__anext__()) == ("value", b"x" * size), size
    error = raised(chunks.__anext__)
    assert type(error) is ValueError and str(error) == FAILED, (size, error)
    assert step(chunks.__anext__()) == ("end", None)
)py");
}

// `raw` does not parse the container, so even the unknown container type 09 comes out as two-byte
// chunks with no error.
TEST_F(InMemoryBody, RawChunksPassUncheckedBytesThrough) {
    PythonScope py;
    py.set("it", make_payload_iter(core::Payload(TempDataObject::raw(hex("00 09 00")))));
    py.run("assert drain(it.raw(2)) == [b'\\x00\\x09', b'\\x00']");
}

// Header errors are raised by the attribute read itself, with the bare wire message and without
// the "payload wire error: " prefix that streams add. Reading the header again raises the same
// error.
TEST_F(InMemoryBody, HeaderErrorsAreRaisedWhenHeaderIsRead) {
    const struct Case {
        const char* name;
        TempDataObject body;
        const char* error;
    } cases[] = {
        {"one byte", TempDataObject::raw(hex("00")), "truncated wire buffer"},
        {"unknown container", TempDataObject::raw(hex("00 09 00")), "invalid wire data: unsupported container type"},
        {"stp cut inside its header", TempDataObject::raw(hex("00 02 00")), "truncated wire buffer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PythonScope py;
        py.set("it", make_payload_iter(core::Payload(c.body)));
        py.set("expected", PyUnicode_FromString(c.error));
        py.run(R"py(
error = raised(lambda: it.header)
assert type(error) is ValueError and str(error) == expected, error
error = raised(lambda: it.header)   # the iterator is as it was
assert type(error) is ValueError and str(error) == expected, error
)py");
    }
}

}  // namespace
}  // namespace qzpyobjects::payload
