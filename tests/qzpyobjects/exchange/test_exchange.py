"""Requests and responses over a real TCP socket: an asyncio client and server on 127.0.0.1
exchange a few hundred messages with cookies and bodies from empty to several MB. Each side
reads the socket in whatever chunks arrive, cuts every frame out header-first with
examples/exchange.py's FrameCutter, reads each body through `iter` and checks every byte. The
example itself runs too, and its cutter must be the one docs/api.md shows.

Responses carry a cookie, so their frames always take a form whose header tells where the
frame ends: a response in short form (no cookies, no body, a command of 4 to 14 or a text of
4 to 14 bytes) can only be read as a whole buffer, which a stream reader never has."""
import ast
import asyncio
import importlib.util
import os
import random
import re
import subprocess
import sys
import unittest

import _qzobjects as qz
from streaming_helpers import resolve

HAS_MESSAGES = all(hasattr(qz, name) for name in ("QZRequest", "_QZResponse", "PayloadIter"))
if HAS_MESSAGES:
    from _qzobjects import QZRequest, TempDataObject, Url, _QZResponse

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
EXAMPLE = os.path.join(ROOT, "examples", "exchange.py")


def load_example():
    found = importlib.util.spec_from_file_location("exchange_example", EXAMPLE)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


FrameCutter = load_example().FrameCutter if HAS_MESSAGES else None

SEED = 20261212
COUNT = 300
BIG = (1 << 20, (5 << 19) + 3, (4 << 20) + 1)     # the several-MB bodies, one of each kind
EDGES = (0, 1, 2, 255, 256, 4095, 65535, 65536, 65537)
CHUNK_SIZES = (1, 7, 4096, 65536, 1 << 20)
TIMEOUT = 60


def blob(rng, size):
    # Random bytes cost too much to draw for MB bodies; a random block repeated at an odd
    # stride still puts a different byte at every nearby offset.
    block = rng.randbytes(min(size, 8191))
    return (block * (size // 8191 + 1))[:size] if size else b""


class Body:
    """One body as the sender meant it: what goes into the constructor and what the
    receiver must read back from it."""

    def __init__(self, kind, data=b"", value=None):
        self.kind, self.data, self.value = kind, data, value

    def argument(self):
        if self.kind == "none":
            return None
        if self.kind == "empty":
            return TempDataObject()
        if self.kind == "raw":
            return TempDataObject.ITP("blob", self.data, compression_info=(0, 0, 0, 0))
        if self.kind == "zstd":
            return TempDataObject.ITP("txt", self.data)
        return self.value

    def payload_bytes(self):
        """The bytes `iter.payload()` must yield."""
        if self.kind in ("raw", "zstd"):
            return self.data
        if self.kind in ("none", "empty"):
            return b""   # a nil body is not sent at all
        return qz.msgpack_encode(self.value)


def make_body(rng, i):
    if i < 3:
        data = blob(rng, BIG[i])
        return Body(("raw", "zstd", "value")[i], data=data, value={"i": i, "bulk": data})
    kind = ("none", "empty", "raw", "zstd", "value")[i % 5]
    size = EDGES[i % len(EDGES)] if i % 3 else rng.randrange(0, 20000)
    data = blob(rng, size)
    value = {"i": i, "text": "ü" * (i % 7), "data": data, "list": [i, -i, 1.5, None, True]}
    return Body(kind, data=data, value=value)


def request_cookies(i):
    if i % 11 == 0:
        return None
    if i % 11 == 1:
        return {}
    return {"seq": i, "session": "s-%08x" % (i * 2654435761 % (1 << 32)),
            "qz": {"origin": "https://client.test"}, "prefs": {"lang": "en", "n": [i, i + 1]}}


METHODS = ("get", "post", "PUT", "delete", "custom-verb")
COMMANDS = (True, "ok", 200, "qz:app:404", b"\x00\xff", 0, 5, 14, 15, "abcd", 2**40)


class FrameReader:
    """The example's FrameCutter, each whole frame handed out with its header and body
    offset, read again from the frame itself."""

    def __init__(self, cls):
        self.cls, self.cutter, self.cut = cls, FrameCutter(cls), []

    def feed(self, chunk):
        self.cut += self.cutter.feed(chunk)

    def frames(self):
        while self.cut:
            frame = self.cut.pop(0)
            head, offset, length = self.cls.try_deserialize_header(frame)
            if offset + length != len(frame):
                raise AssertionError("a frame was cut at %d, its header says %d" % (len(frame), offset + length))
            yield head, offset, frame


async def read_chunks(chunks):
    return [chunk async for chunk in chunks]


async def check_body(test, message, frame, offset, body, chunk_size):
    """Every byte of the body through `iter`: the container as carried and the payload."""
    raw = await read_chunks(message.iter.raw(chunk_size))
    test.assertTrue(all(0 < len(c) <= chunk_size for c in raw))
    test.assertEqual(b"".join(raw), frame[offset:] if message.hasPayload else b"")
    payload = await read_chunks(message.iter.payload(chunk_size))
    test.assertEqual(b"".join(payload), body.payload_bytes())
    if body.kind == "value":
        test.assertEqual(await message.payload, body.value)


def chunk_size_for(i, body):
    # Small chunks over a large body would only measure the interpreter.
    return max(CHUNK_SIZES[i % len(CHUNK_SIZES)], len(body.data) // 256)


def response_frame(test, response):
    """The frame as the server sends it, after making sure a stream reader can find its end."""
    frame = response.serialize()
    probe = _QZResponse.try_deserialize_header(frame)
    test.assertIsNotNone(probe)
    test.assertEqual(probe[1] + probe[2], len(frame))
    return frame


def split_writes(rng, data):
    """Cuts a byte stream at random points, some one byte apart, as a sender might."""
    pos = 0
    while pos < len(data):
        step = rng.choice((1, 2, 3, 17, 1000, 65536, 1 << 20))
        yield data[pos:pos + step]
        pos += step


@unittest.skipUnless(HAS_MESSAGES, "the message classes are not built")
class ExchangeTest(unittest.TestCase):
    def setUp(self):
        rng = random.Random(SEED)
        self.bodies = [make_body(rng, i) for i in range(COUNT)]
        self.rng = rng

    def url_text(self, i):
        return "qz://api.example.test/items/%d?n=%d&tag=t%d#f" % (i, i, i % 4)

    def build_request(self, i):
        body = self.bodies[i]
        return QZRequest(METHODS[i % len(METHODS)], Url(self.url_text(i)), payload=body.argument(),
                         cookies=request_cookies(i), route="qz:net" if i % 4 == 0 else None)

    async def serve(self, reader, writer):
        frames = FrameReader(QZRequest)
        served = 0
        while served < COUNT:
            chunk = await reader.read(65536)
            if not chunk:
                break
            frames.feed(chunk)
            for head, offset, frame in frames.frames():
                request = QZRequest.deserialize(frame)
                self.assertEqual((head.method, str(head.url), head.cookies.to_dict()),
                                 (request.method, str(request.url), request.cookies.to_dict()))
                i = int(request.url.path.rsplit("/", 1)[1])
                self.assertEqual(i, served)   # frames come out in the order they were sent
                await self.check_request(i, request, frame, offset)
                writer.write(response_frame(self, self.build_response(i, request)))
                await writer.drain()
                served += 1
        writer.close()
        await writer.wait_closed()
        self.served = served

    async def check_request(self, i, request, frame, offset):
        body = self.bodies[i]
        self.assertEqual(request.method, METHODS[i % len(METHODS)].lower())
        self.assertEqual(str(request.url), str(Url(self.url_text(i))))
        self.assertEqual(request.route, "qz:net" if i % 4 == 0 else "api")
        self.assertEqual(request.cookies.to_dict(), request_cookies(i) or {})
        self.assertEqual(request.origin, "https://client.test" if request_cookies(i) else None)
        await check_body(self, request, frame, offset, body, chunk_size_for(i, body))

    def build_response(self, i, request):
        """An echo: the request's body goes back as it was read, under a cookie of its own."""
        body = self.bodies[i]
        if body.kind in ("raw", "zstd"):
            payload = resolve(request.tdo)
        elif body.kind == "value":
            payload = resolve(request.payload)
        else:
            payload = body.argument()
        return _QZResponse(COMMANDS[i % len(COMMANDS)], payload=payload,
                           cookies={"seq": i, "echo": request.cookies.get("session")})

    async def client(self, port):
        reader, writer = await asyncio.open_connection("127.0.0.1", port)
        stream = b"".join(self.build_request(i).serialize() for i in range(COUNT))

        async def send():
            for piece in split_writes(self.rng, stream):
                writer.write(piece)
                await writer.drain()

        sender = asyncio.create_task(send())
        frames = FrameReader(_QZResponse)
        received = 0
        while received < COUNT:
            chunk = await reader.read(65536)
            if not chunk:
                break
            frames.feed(chunk)
            for head, offset, frame in frames.frames():
                await self.check_response(received, head, offset, frame)
                received += 1
        await sender
        writer.close()
        await writer.wait_closed()
        return received

    async def check_response(self, i, head, offset, frame):
        response = _QZResponse.deserialize(frame)
        command = COMMANDS[i % len(COMMANDS)]
        expected = True if command == "ok" else command
        self.assertEqual(type(response.command_value), type(expected))
        self.assertEqual(response.command_value, expected)
        self.assertEqual(head.command_value, expected)
        session = (request_cookies(i) or {}).get("session")
        self.assertEqual(response.cookies.to_dict(), {"seq": i, "echo": session})
        body = self.bodies[i]
        await check_body(self, response, frame, offset, body, chunk_size_for(i + 1, body))

    async def exchange(self):
        server = await asyncio.start_server(self.serve, "127.0.0.1", 0)
        port = server.sockets[0].getsockname()[1]
        async with server:
            received = await self.client(port)
        return received

    def test_exchange(self):
        received = asyncio.run(asyncio.wait_for(self.exchange(), TIMEOUT))
        self.assertEqual((received, self.served), (COUNT, COUNT))


@unittest.skipUnless(HAS_MESSAGES, "the message classes are not built")
class FramingTest(unittest.TestCase):
    def test_reader_takes_frames_split_anywhere(self):
        # Headers from a few bytes to past 4 KiB (a large cookie), so the cutter's probe
        # grows several times before a header reads whole.
        frames = [QZRequest("post", Url("qz://h/%d" % i), payload=b"x" * i,
                            cookies=({"n": i, "pad": "p" * (i * 150)} if i % 3 == 1 else {"n": i}) if i % 2 else None
                            ).serialize() for i in range(40)]
        self.assertGreater(max(QZRequest.try_deserialize_header(f)[1] for f in frames), 4096)
        stream = b"".join(frames)
        for cut in (1, 2, 5, 64, 300, len(stream)):
            with self.subTest(cut=cut):
                reader, got = FrameReader(QZRequest), []
                for pos in range(0, len(stream), cut):
                    reader.feed(stream[pos:pos + cut])
                    got.extend(frame for _, _, frame in reader.frames())
                self.assertEqual(got, frames)
                self.assertEqual(reader.cutter.buffer, bytearray())

    def test_short_form_responses_are_read_whole(self):
        # Why the server adds a cookie: these frames are complete on their own, yet their
        # header alone does not tell a stream reader so.
        for command in (4, 14, "abcd", b"fourteen bytes"):
            with self.subTest(command=command):
                frame = _QZResponse(command).serialize()
                self.assertEqual(_QZResponse.deserialize(frame).command_value, command)
                probe = _QZResponse.try_deserialize_header(frame)
                self.assertTrue(probe is None or probe[0].command_value != command
                                or probe[1] + (probe[2] or 0) != len(frame))
                framed = _QZResponse(command, cookies={"seq": 1}).serialize()
                probe = _QZResponse.try_deserialize_header(framed)
                self.assertEqual((probe[0].command_value, probe[1] + probe[2]), (command, len(framed)))


def class_named(source, name):
    return next(node for node in ast.parse(source).body if isinstance(node, ast.ClassDef) and node.name == name)


@unittest.skipUnless(HAS_MESSAGES, "the message classes are not built")
class ExampleTest(unittest.TestCase):
    def test_the_example_cuts_frames_as_the_guide_does(self):
        with open(os.path.join(ROOT, "docs", "api.md"), encoding="utf-8") as f:
            blocks = re.findall(r"^```python\n(.*?)^```", f.read(), re.S | re.M)
        guide = next(block for block in blocks if "class FrameCutter" in block)
        with open(EXAMPLE, encoding="utf-8") as f:
            example = f.read()
        self.assertEqual(ast.dump(class_named(example, "FrameCutter")), ast.dump(class_named(guide, "FrameCutter")))

    def test_the_example_runs(self):
        done = subprocess.run([sys.executable, EXAMPLE], capture_output=True, text=True, timeout=TIMEOUT * 2)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertRegex(done.stdout, r"^300 requests answered, [0-9.]+ MB of responses checked\n$")


if __name__ == "__main__":
    unittest.main()
