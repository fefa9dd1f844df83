"""Requests and responses over TCP, the way a transport uses _qzobjects.

An asyncio server and client on 127.0.0.1 exchange a few hundred messages with cookies and
bodies from empty to several MB. Each side reads the socket in whatever chunks arrive, cuts
each frame out with `try_deserialize_header` (FrameCutter, docs/api.md's own: it probes a
growing prefix of what has arrived and copies each frame once), reads its body through `iter`
and checks it.

Run: PYTHONPATH=build/python "$python" examples/exchange.py
     ($python: the interpreter the build found, as README's "Developing" sets it)

Every response carries a cookie: a response in a short form (no cookies, no body, a small
command) can only be parsed as a whole buffer, and a stream reader never knows where that
buffer ends. With a cookie the header itself says where the frame ends.
"""
import asyncio
import hashlib
import os

from _qzobjects import QZRequest, TempDataObject, Url, _QZResponse

COUNT = 300


def body_for(i):
    """Bytes for request i: mostly small, an empty one now and then, a few of several MB."""
    size = (3 << 20) + i if i % 100 == 7 else (0 if i % 10 == 0 else i * 37)
    return os.urandom(64) * (size // 64) + os.urandom(size % 64)


class FrameCutter:
    """Whole frames (bytes) out of a byte stream's chunks."""

    def __init__(self, cls):
        self.cls, self.buffer, self.end = cls, bytearray(), None

    def probe(self):
        size = 256
        while True:
            with memoryview(self.buffer) as view:
                found = self.cls.try_deserialize_header(bytes(view[:size]))
            if found is not None or size >= len(self.buffer):
                return found
            size *= 2

    def feed(self, chunk):
        """The frames that `chunk` completes."""
        self.buffer += chunk
        frames = []
        while True:
            if self.end is None:
                found = self.probe()
                if found is None:
                    return frames                  # the header is not complete yet
                _, offset, length = found
                assert length is not None          # a body to the end ends at the close
                self.end = offset + length
            if len(self.buffer) < self.end:
                return frames                      # the body is still arriving
            with memoryview(self.buffer) as view:
                frames.append(bytes(view[:self.end]))
            del self.buffer[:self.end]
            self.end = None


async def read_payload(message):
    return b"".join([chunk async for chunk in message.iter.payload(65536)])


async def serve(reader, writer):
    frames = FrameCutter(QZRequest)
    while chunk := await reader.read(65536):
        for frame in frames.feed(chunk):
            request = QZRequest.deserialize(frame)
            data = await read_payload(request)
            digest = hashlib.sha256(data).hexdigest()
            assert digest == request.cookies.get("sha256"), request
            # Echo the body back in a new container, with the digest as a cookie.
            response = _QZResponse(200, payload=TempDataObject.ITP("bin", data[::-1]),
                                   cookies={"seq": request.cookies.get("seq"), "sha256": digest})
            writer.write(response.serialize())
            await writer.drain()
    writer.close()


async def client(port):
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    bodies = [body_for(i) for i in range(COUNT)]

    async def send():
        for i, data in enumerate(bodies):
            request = QZRequest("post", Url(f"qz://example.test/upload/{i}"),
                                payload=TempDataObject.ITP("bin", data),
                                cookies={"seq": i, "sha256": hashlib.sha256(data).hexdigest()})
            writer.write(request.serialize())
            await writer.drain()

    sender = asyncio.create_task(send())
    frames, received, moved = FrameCutter(_QZResponse), 0, 0
    while received < COUNT and (chunk := await reader.read(65536)):
        for frame in frames.feed(chunk):
            response = _QZResponse.deserialize(frame)
            data = await read_payload(response)
            assert response.cookies.get("seq") == received
            assert data == bodies[received][::-1], f"response {received} differs"
            received, moved = received + 1, moved + len(frame)
    await sender
    writer.close()
    await writer.wait_closed()
    print(f"{received} requests answered, {moved / 1e6:.1f} MB of responses checked")


async def main():
    server = await asyncio.start_server(serve, "127.0.0.1", 0)
    async with server:
        await asyncio.wait_for(client(server.sockets[0].getsockname()[1]), 120)


if __name__ == "__main__":
    asyncio.run(main())
