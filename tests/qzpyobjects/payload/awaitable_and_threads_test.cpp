// The ready awaitable's one result, the thread binding of the iterators, and the tuple the
// transport takes a streamed body through.

#include <optional>

#include "qzfastobjects/body/stp.hpp"
#include "qzpyobjects/payload/payload_classes.hpp"
#include "tests/qzpyobjects/payload/python_scope.hpp"

namespace qzpyobjects::payload {
namespace {

using qzfastobjects::body::Stp;
using qzfastobjects::body::TempDataObject;
using testing::PythonScope;

// Wraps the value in a new ready awaitable; the test's own reference to the value stays the
// test's, and `py.set` is handed the awaitable as its new reference.
PyObject* ready(PyObject* value) { return make_ready_awaitable(glue::Ref::borrow(value)); }

// `await` gives the value itself, whatever it is: a tuple is not taken for arguments and an
// exception instance is not raised.
TEST(ReadyAwaitable, GivesItsValueOnceThenNone) {
    PythonScope py;
    // Each value is one that an awaitable could misread: tuples that look like arguments,
    // exception instances that look like something to raise, None, which also marks the value as
    // already taken, and plain bytes and lists.
    py.run("values = [(1, 2), (), (None,), StopIteration('inner'), ValueError('x'), None, b'chunk', [3]]");
    PyObject* values = py.get("values");
    for (Py_ssize_t i = 0; i < PyList_Size(values); ++i) {
        SCOPED_TRACE(i);
        // `PyList_GetItem` lends its item, so `Py_NewRef` gives `py.set` a reference of its own,
        // as `ready` does for the awaitables.
        py.set("value", Py_NewRef(PyList_GetItem(values, i)));
        // There are two awaitables per value because each gives its value once: one is stepped by
        // hand and one is awaited twice under asyncio.
        py.set("by_hand", ready(PyList_GetItem(values, i)));
        py.set("by_await", ready(PyList_GetItem(values, i)));
        // `step` answers with a (kind, value) pair, so the first step gives ("value", value) and
        // every later one gives ("value", None).
        py.run(R"py(
assert by_hand.__await__() is by_hand and iter(by_hand) is by_hand
kind, got = step(by_hand)
assert kind == "value" and got is value, (kind, got)
assert step(by_hand) == ("value", None)      # taken: a second step gives None
assert step(by_hand) == ("value", None)

async def twice(awaitable):
    return (await awaitable, await awaitable)
first, second = asyncio.run(twice(by_await))
assert first is value and second is None
)py");
    }
}

// With an error already set and an empty Ref, no awaitable is made and the pending error stays
// set. `PyErr_Clear` keeps it from leaking into the next test.
TEST(ReadyAwaitable, FailedValuePassesItsErrorOn) {
    PyErr_SetString(PyExc_MemoryError, "made up");
    EXPECT_EQ(make_ready_awaitable(glue::Ref()), nullptr);
    EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_MemoryError));
    PyErr_Clear();
}

// The fixture holds `it`, a PayloadIter over an STP body built without payload, and a helper that
// runs a call on another thread. The helper expects a PanicException, which is not an Exception,
// whose message names the type and two different thread ids.
class ThreadBinding : public ::testing::Test {
protected:
    void SetUp() override {
        // `Stp{}` encodes to five wire bytes, which drain later as two-byte chunks [00 02], [00
        // 00], [c0].
        py_.set("it", make_payload_iter(qzfastobjects::payload::Payload(TempDataObject(Stp{}))));
        py_.run(R"py(
def sent_to_another_thread(call, path):
    box = on_thread(call)
    error = box.get("error")
    assert type(error) is PanicException and not isinstance(error, Exception), box
    match = re.fullmatch(r"assertion `left == right` failed: (\S+) is unsendable, but sent to another thread\n"
                         r"  left: ThreadId\((\d+)\)\n right: ThreadId\((\d+)\)", str(error))
    assert match and match[1] == path and match[2] != match[3], str(error)

ITER = "_qzobjects::payload::PayloadIter"
CHUNKS = "_qzobjects::payload::ChunkAsyncIter"
)py");
    }
    PythonScope py_;
};

// `payload(chunk_size=-1)` faults with the thread check rather than raising OverflowError, so the
// binding is checked before the arguments are. The drains at the end show that the faulted calls
// left both objects where they were.
TEST_F(ThreadBinding, IteratorsUsedFromAnotherThreadFault) {
    py_.run(R"py(
chunks = it.raw(2)
for call in (lambda: it.raw(2), lambda: it.tdo(), lambda: it.payload(chunk_size=-1), lambda: it.header):
    sent_to_another_thread(call, ITER)
for call in (chunks.__anext__, chunks.__aiter__, lambda: asyncio.run(collect(chunks))):
    sent_to_another_thread(call, CHUNKS)
# Both still work on their own thread, untouched.
assert drain(chunks) == [b"\x00\x02", b"\x00\x00", b"\xc0"]
assert drain(it.payload()) == [b"\xc0"]
)py");
}

// The header awaitable, the ContainerInfo it gives and an awaitable taken from `__anext__` are not
// bound to the thread: each is stepped or read on another thread and answers as it would at home.
TEST_F(ThreadBinding, AwaitablesAndHeadersGoAnywhere) {
    py_.run(R"py(
header = it.header
info = on_thread(lambda: step(header))["value"][1]
assert on_thread(lambda: (repr(info), info.compression)) == {"value": (repr(info), (0, 0, 0, 0))}
chunk = it.raw(3).__anext__()
assert on_thread(lambda: step(chunk)) == {"value": ("value", b"\x00\x02\x00")}
)py");
}

// Dropped on another thread, the native value is left alone and the drop is reported.
TEST_F(ThreadBinding, DropOnAnotherThreadIsReportedNotFreed) {
    // Each thread-bound object is kept only inside a list, so `holder.clear` run on the other
    // thread drops its last reference there. The hook collects the two reports, one per type, and
    // the `finally` puts back the previous hook even if a drop raises.
    py_.set("doomed", make_payload_iter(qzfastobjects::payload::Payload(TempDataObject(Stp{}))));
    py_.run(R"py(
holders = [[doomed], [it.payload(1)]]
del doomed
reports = []
previous = sys.unraisablehook
sys.unraisablehook = lambda report: reports.append(report.exc_value)
try:
    for holder in holders:
        on_thread(holder.clear)   # the last reference goes on that thread
finally:
    sys.unraisablehook = previous
assert [type(r) for r in reports] == [RuntimeError, RuntimeError], reports
assert [str(r) for r in reports] == [
    "_qzobjects::payload::PayloadIter is unsendable, but is being dropped on another thread",
    "_qzobjects::payload::ChunkAsyncIter is unsendable, but is being dropped on another thread",
], reports
)py");
}

// Without a source the result is None. With one it is a pair of the declared size, or None, and
// the source itself. `~0ull` comes back as 2**64 - 1, so the size is converted unsigned.
TEST(StreamSourceTuple, NoneOrDeclaredSizeAndTheSource) {
    PythonScope py;
    py.run("class Source:\n    def __aiter__(self): return self\nsource = Source()");
    glue::Ref source = glue::Ref::borrow(py.get("source"));
    py.set("without", stream_source_tuple(std::nullopt));
    py.set("sized", stream_source_tuple(StreamSource{source, 10}));
    py.set("unsized", stream_source_tuple(StreamSource{source, std::nullopt}));
    py.set("largest", stream_source_tuple(StreamSource{source, ~0ull}));
    py.run(R"py(
assert without is None
assert type(sized) is tuple and sized[0] == 10 and sized[1] is source
assert unsized[0] is None and unsized[1] is source and len(unsized) == 2
assert largest[0] == 2**64 - 1
)py");
}

}  // namespace
}  // namespace qzpyobjects::payload
