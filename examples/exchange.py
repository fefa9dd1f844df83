"""Requests and responses over TCP, the way a transport uses _qzobjects.

An asyncio server and client on 127.0.0.1 exchange a few hundred messages with cookies and
bodies from empty to several MB. Each side reads the socket in whatever chunks arrive, finds
each frame with `try_deserialize_header`, reads its body through `iter` and checks it.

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


class FrameReader:
    """Collects socket chunks and hands out (message, body offset, whole frame)."""

    def __init__(self, cls):
        self.cls, self.buffer, self.end = cls, bytearray(), None

    def feed(self, chunk):
        self.buffer += chunk
        while True:
            if self.end is None:
                probe = self.cls.try_deserialize_header(bytes(self.buffer))
                if probe is None:
                    return                      # the header itself is not complete yet
                _, offset, length = probe
                self.offset, self.end = offset, offset + length
            if len(self.buffer) < self.end:
                return                          # the body is still arriving
            frame = bytes(self.buffer[:self.end])
            del self.buffer[:self.end]
            offset, self.end = self.offset, None
            yield self.cls.deserialize(frame), offset, frame


async def read_payload(message):
    return b"".join([chunk async for chunk in message.iter.payload(65536)])


async def serve(reader, writer):
    frames = FrameReader(QZRequest)
    while chunk := await reader.read(65536):
        for request, _, _ in frames.feed(chunk):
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
    frames, received, moved = FrameReader(_QZResponse), 0, 0
    while received < COUNT and (chunk := await reader.read(65536)):
        for response, _, frame in frames.feed(chunk):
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
