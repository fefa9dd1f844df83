// PayloadIter over a body still arriving as a stream: the test feeds it as the transport
// would, between steps of the Python side. A step that would have to wait is refused with
// the reactor messages and leaves the stream where it was.

#include <string>
#include <vector>

#include "qzfastobjects/payload/producer.hpp"
#include "qzpyobjects/payload/payload_classes.hpp"
#include "tests/qzfastobjects/compress/zstd_frames.hpp"
#include "tests/qzfastobjects/payload/payload_test_support.hpp"
#include "tests/qzpyobjects/payload/python_scope.hpp"

namespace qzpyobjects::payload {
namespace {

using qzfastobjects::common::append;
using qzfastobjects::common::Bytes;
using qzfastobjects::compress::testing::add_raw_block;
using qzfastobjects::compress::testing::frame_header;
using qzfastobjects::payload::PayloadProducer;
using qzfastobjects::payload::testing::cut;
using qzfastobjects::payload::testing::hex;
using qzfastobjects::payload::testing::kZstd;
using qzfastobjects::payload::testing::pattern;
using qzfastobjects::payload::testing::stp_body;
using testing::py_bytes;
using testing::PythonScope;

// Defines the two refusal messages and `refused`, which asserts that the call raised exactly a
// ValueError with that text. It uses `raised` from the scope's prelude, so it is run only after
// the scope exists.
constexpr const char* kChecks = R"py(
WAIT = "streaming payload requires the qzpyserver transport reactor"
WAIT_HEADER = "streaming payload header requires the qzpyserver transport reactor"

def refused(call, text):
    error = raised(call)
    assert type(error) is ValueError and str(error) == text, repr(error)
)py";

// The source is fed in stages between Python steps. Until bytes arrive, the header is refused.
// Once they have, raw(4) hands out the four-byte chunks it can make and refuses the rest until
// finish.
TEST(StreamedBody, StepsThatWouldWaitAreRefusedAndTheStreamGoesOnLater) {
    PayloadProducer producer;
    PythonScope py;
    py.set("it", make_payload_iter(producer.payload()));
    py.run(kChecks);
    py.run(R"py(
refused(lambda: it.header, WAIT_HEADER)
chunks = it.raw(4)
)py");
    // Three bytes are short of the four-byte header that is later reported as payload_offset=4, so
    // the probe is refused again.
    ASSERT_TRUE(producer.push(hex("00 02 00")).has_value());  // not yet a whole STP header
    py.run("refused(lambda: it.header, WAIT_HEADER)");
    // Ten bytes are now held: the four header bytes 00 02 00 00, then A5 "hello". raw(4) yields 4
    // + 4 bytes and keeps the last two, because a short chunk is only given out after the end.
    ASSERT_TRUE(producer.push(hex("00 A5 68 65 6C 6C 6F")).has_value());
    py.run(R"py(
kind, info = step(it.header)
assert repr(info) == "ContainerInfo(kind=stp, version=0, payload_offset=4)", info
assert step(it.header)[1].kind == "stp"   # the probe took no byte
assert step(chunks.__anext__()) == ("value", b"\x00\x02\x00\x00")
assert step(chunks.__anext__()) == ("value", b"\xa5hel")
refused(chunks.__anext__, WAIT)     # two bytes held, and more may come
)py");
    // After finish, the two held bytes "lo" come out as a short last chunk, and the next step
    // reports the end.
    ASSERT_TRUE(producer.finish().has_value());
    py.run(R"py(
assert drain(chunks) == [b"lo"]
assert step(chunks.__anext__()) == ("end", None)
)py");
}

// A compressed body fed in uneven cuts, read decoded and raw by asyncio once it has ended.
TEST(StreamedBody, EndedStreamReadsWholeUnderAsyncio) {
    // 90000 bytes are made by pattern(90000, 5) and wrapped by stp_body with kZstd. For the raw
    // pass, the expected bytes are the whole wire, header included.
    const Bytes inner = pattern(90000, 5);
    const Bytes wire = stp_body(inner, kZstd);
    // Each pass builds its own producer and scope, since one source serves only one consumer.
    for (const bool decode : {false, true}) {
        SCOPED_TRACE(decode ? "payload" : "raw");
        PayloadProducer producer;
        // The whole wire is pushed and finished before Python starts, so no step can be refused
        // and asyncio.run can drain the iterator in one go.
        for (const Bytes& piece : cut(wire, {1, 700, 3, 40000})) ASSERT_TRUE(producer.push(piece).has_value());
        ASSERT_TRUE(producer.finish().has_value());
        PythonScope py;
        py.set("it", make_payload_iter(producer.payload()));
        py.set("want", py_bytes(decode ? inner : wire));
        py.set("decode", PyBool_FromLong(decode));
        // cut(want, 10000) expects every chunk to be 10000 bytes except the last.
        py.run(R"py(
assert step(it.header)[1].compression == (1, 0, 0, 0)
chunks = it.payload(10000) if decode else it.raw(10000)
assert drain_async(chunks) == cut(want, 10000)
)py");
    }
}

// A decoded chunk half made when the source runs dry: the step is refused, what was decoded
// waits in the iterator, and the chunk is finished once more bytes come, whole.
TEST(StreamedBody, DecodedChunkWaitsHalfMadeAndGoesOn) {
    // The first push carries the 4-byte STP header, the frame header and one raw block of 30000
    // 'a'.
    Bytes first = hex("00 02 00 80");  // STP, zstd on; a frame of two raw blocks
    append(first, frame_header(std::nullopt, 17));
    add_raw_block(first, std::string(30000, 'a'), false);
    Bytes rest;
    add_raw_block(rest, std::string(50000, 'b'), true);
    PayloadProducer producer;
    ASSERT_TRUE(producer.push(first).has_value());
    PythonScope py;
    py.set("it", make_payload_iter(producer.payload()));
    py.run(kChecks);
    // Both polls are refused while the 30000 decoded bytes wait, because they are fewer than
    // 65536. The second refusal checks that waiting consumes nothing.
    py.run(R"py(
chunks = it.payload(65536)
refused(chunks.__anext__, WAIT)
refused(chunks.__anext__, WAIT)
)py");
    // After these 50000 'b', 80000 bytes are decoded: 30000 + 35536 make one 65536-byte chunk, and
    // 50000 − 35536 = 14464 are held back.
    ASSERT_TRUE(producer.push(rest).has_value());
    py.run(R"py(
kind, chunk = step(chunks.__anext__())
assert type(chunk) is bytes and chunk == b"a" * 30000 + b"b" * 35536, (kind, len(chunk))
refused(chunks.__anext__, WAIT)   # the tail waits for the end
)py");
    ASSERT_TRUE(producer.finish().has_value());
    py.run(R"py(
kind, chunk = step(chunks.__anext__())
assert type(chunk) is bytes and chunk == b"b" * 14464, (kind, len(chunk))
assert step(chunks.__anext__()) == ("end", None)
)py");
}

// Both iterators read one producer's payload. The first poll of any stream claims the source. Each
// later stream raises "payload source already consumed" once, and after that only reports its end.
TEST(StreamedBody, OneConsumerOnly) {
    PayloadProducer producer;
    ASSERT_TRUE(producer.push(stp_body(hex("C0"))).has_value());
    PythonScope py;
    py.set("first", make_payload_iter(producer.payload()));
    py.set("second", make_payload_iter(producer.payload()));
    py.run(kChecks);
    py.run(R"py(
claimed = first.raw(4)
assert step(claimed.__anext__()) == ("value", b"\x00\x02\x00\x00")   # the first poll claims the source
for other in (first.raw(4), second.payload(4)):
    refused(other.__anext__, "payload source already consumed")
    assert step(other.__anext__()) == ("end", None)             # and that stream is over
refused(claimed.__anext__, WAIT)
)py");
    ASSERT_TRUE(producer.finish().has_value());
    py.run("assert drain(claimed) == [b'\\xc0']");
}

// Eight of the 104 raw bytes are read before the source fails. The bytes still held are dropped:
// the next step raises, and the one after it reports the end.
TEST(StreamedBody, FailedSourceEndsTheStreamWithAnError) {
    PayloadProducer producer;
    ASSERT_TRUE(producer.push(stp_body(pattern(100))).has_value());
    PythonScope py;
    py.set("it", make_payload_iter(producer.payload()));
    py.run(kChecks);
    py.run("chunks = it.raw(8)\nassert len(step(chunks.__anext__())[1]) == 8");
    ASSERT_TRUE(producer.fail().has_value());
    py.run(R"py(
refused(chunks.__anext__, "payload stream ended before completion")   # held bytes are not handed out
assert step(chunks.__anext__()) == ("end", None)
)py");
}

// A single byte followed by finish cannot make a header. Since no more bytes can come, the probe
// raises "truncated wire buffer" instead of the wait message.
TEST(StreamedBody, SourceEndedWithoutAWholeHeader) {
    PayloadProducer producer;
    ASSERT_TRUE(producer.push(hex("00")).has_value());
    ASSERT_TRUE(producer.finish().has_value());
    PythonScope py;
    py.set("it", make_payload_iter(producer.payload()));
    py.run(kChecks);
    py.run(R"py(
refused(lambda: it.header, "truncated wire buffer")
refused(it.payload().__anext__, "payload stream ended before completion")
)py");
}

}  // namespace
}  // namespace qzpyobjects::payload
