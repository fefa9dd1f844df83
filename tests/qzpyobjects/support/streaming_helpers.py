"""What the tests of streamed bodies and of the module's awaitables share: a streaming payload
source, the refusal a streamed body gives where bytes are asked for, and the value of an
awaitable that is complete when handed out. run.py puts this folder on sys.path."""

STREAMING = ("streaming payload: send it via the transport (app.request / streaming response); "
             "direct serialize()/serializeHeader()/iter is not supported by the object layer")


def resolve(awaitable):
    """The value of an awaitable that is already complete, without an event loop."""
    it = awaitable.__await__()
    try:
        next(it)
    except StopIteration as stop:
        return stop.value
    raise AssertionError("the awaitable did not complete")


def drained(chunks):
    """Every chunk of a _ChunkAsyncIter, joined."""
    out = []
    while True:
        try:
            out.append(resolve(chunks.__anext__()))
        except StopAsyncIteration:
            return b"".join(out)


class Source:
    """A streaming payload: anything with __aiter__."""

    def __aiter__(self):
        return self
