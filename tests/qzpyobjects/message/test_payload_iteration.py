"""Reading message bodies through `iter`: raw container bytes and decoded payload at several
chunk sizes, over STP, ITP, compressed and empty bodies, driven by hand without an event loop
and by `async for` inside asyncio.run; the iterator's binding to its thread."""
import asyncio
import threading
import unittest

from _qzobjects import ContainerInfo, QZRequest, TempDataObject, Url, _QZResponse, msgpack_encode

ZSTD = (1, 0, 0, 3)
CHUNK_SIZES = (1, 7, 1000, 4096, 65536, None)


def drive(async_iter):
    """Every chunk of an async iterator, stepping each awaitable by hand: no event loop."""
    chunks = []
    while True:
        step = async_iter.__anext__().__await__()
        try:
            next(step)
        except StopIteration as stop:
            chunks.append(stop.value)
            continue
        except StopAsyncIteration:
            return chunks
        raise AssertionError("a step of a body in memory did not complete at once")


def with_loop(async_iter):
    async def gather():
        return [chunk async for chunk in async_iter]

    return asyncio.run(gather())


def bodies():
    """(name, payload argument, payload bytes): the body's payload as it reads decoded."""
    value = {"rows": [{"id": i, "name": "row %d" % i} for i in range(400)], "blob": b"\x00" * 3000}
    data = bytes(range(256)) * 300
    return [
        ("stp", value, msgpack_encode(value)),
        ("stp small", 5, msgpack_encode(5)),
        ("itp", TempDataObject.ITP("txt", data), data),
        ("itp compressed", TempDataObject.ITP("txt", data, compression_info=ZSTD), data),
        ("stp compressed", TempDataObject.STP(value, compression_info=ZSTD), msgpack_encode(value)),
    ]


def received(message_class, frame):
    """The message as a receiver has it: header first, then the body range of the frame."""
    header, offset, length = message_class.try_deserialize_header(frame)
    body = frame[offset:] if length is None else frame[offset:offset + length]
    return message_class.deserialize(frame), body


class ChunkTest(unittest.TestCase):
    def check_chunks(self, chunks, whole, size):
        self.assertEqual(b"".join(chunks), whole)
        self.assertTrue(all(type(c) is bytes for c in chunks))
        expected = 65536 if size is None else max(size, 1)
        self.assertTrue(all(len(c) == expected for c in chunks[:-1]), [len(c) for c in chunks])
        if whole:
            self.assertTrue(0 < len(chunks[-1]) <= expected)

    def test_bodies_at_every_chunk_size(self):
        for name, payload, decoded in bodies():
            for message_class, build in ((QZRequest, lambda p: QZRequest("post", Url("qz://h/p"), payload=p)),
                                         (_QZResponse, lambda p: _QZResponse("ok", payload=p))):
                message, container = received(message_class, build(payload).serialize())
                for size in CHUNK_SIZES:
                    args = () if size is None else (size,)
                    for run in (drive, with_loop):
                        with self.subTest(body=name, cls=message_class.__name__, size=size, run=run.__name__):
                            it = message.iter
                            self.check_chunks(run(it.raw(*args)), container, size)
                            self.check_chunks(run(it.tdo(*args)), container, size)
                            self.check_chunks(run(it.payload(*args)), decoded, size)

    def test_an_iterator_reads_again_and_leaves_its_message(self):
        r = QZRequest("get", Url("qz://h/p"), payload=b"abc" * 1000)
        it = r.iter
        first = drive(it.payload(100))
        self.assertEqual(drive(it.payload(100)), first)
        self.assertEqual(with_loop(it.raw()), drive(r.iter.raw()))
        self.assertEqual(r.serialize(), QZRequest("get", Url("qz://h/p"), payload=b"abc" * 1000).serialize())

    def test_empty_bodies(self):
        for message in (QZRequest.deserialize(QZRequest("get", Url("qz://h/p")).serialize()),
                        _QZResponse.deserialize(_QZResponse(200).serialize())):
            with self.subTest(type(message).__name__):
                it = message.iter
                for run in (drive, with_loop):
                    self.assertEqual(run(it.raw()), [])
                    self.assertEqual(run(it.payload(3)), [])
                self.assertIsNone(asyncio.run(self.await_header(it)))

    @staticmethod
    async def await_header(it):
        return await it.header

    def test_header(self):
        r = QZRequest("get", Url("qz://h/p"), payload=TempDataObject.ITP("txt", b"x" * 50, compression_info=ZSTD))
        info = asyncio.run(self.await_header(r.iter))
        self.assertIsInstance(info, ContainerInfo)
        self.assertEqual(info.kind, "itp")

    def test_a_damaged_body_fails_in_the_stream(self):
        frame = QZRequest("get", Url("qz://h/p"), payload=TempDataObject.ITP("txt", b"x" * 5000,
                                                                             compression_info=ZSTD)).serialize()
        bad = frame[:-6] + bytes(6)
        message = QZRequest.deserialize(bad)
        self.assertEqual(b"".join(drive(message.iter.raw(1000))), bad[len(message.serializeHeader()):])
        with self.assertRaises(ValueError):
            drive(message.iter.payload(1000))
        with self.assertRaises(ValueError):
            with_loop(message.iter.payload(1000))


class ThreadTest(unittest.TestCase):
    def test_an_iterator_used_on_another_thread_is_a_fault(self):
        it = QZRequest("get", Url("qz://h/p"), payload=b"abc").iter
        caught = []

        def use():
            for attempt in (lambda: it.raw(), lambda: it.header):
                try:
                    attempt()
                except BaseException as error:
                    caught.append(error)

        worker = threading.Thread(target=use)
        worker.start()
        worker.join()
        self.assertEqual([type(e).__name__ for e in caught], ["PanicException", "PanicException"])
        for error in caught:
            self.assertNotIsInstance(error, Exception)
            self.assertIn("PayloadIter is unsendable, but sent to another thread", str(error))
        self.assertEqual(b"".join(drive(it.raw())), b"".join(drive(QZRequest("get", Url("qz://h/p"),
                                                                               payload=b"abc").iter.raw())))

    def test_each_thread_takes_its_own_iterator(self):
        r = QZRequest("get", Url("qz://h/p"), payload=b"q" * 10000)
        results = []

        def use():
            results.append(b"".join(drive(r.iter.payload(333))))

        workers = [threading.Thread(target=use) for _ in range(4)]
        for w in workers:
            w.start()
        for w in workers:
            w.join()
        self.assertEqual(results, [msgpack_encode(b"q" * 10000)] * 4)  # an STP of bytes


if __name__ == "__main__":
    unittest.main()
