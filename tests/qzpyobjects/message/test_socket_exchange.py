"""A real exchange over a localhost TCP socket, as the framework's transport uses the module:
the receiver reads the socket in whatever chunks arrive, finds each frame with
try_deserialize_header, reads its body through `iter`, and checks every byte."""
import asyncio
import hashlib
import random
import unittest

from _qzobjects import QZRequest, TempDataObject, Url, _QZResponse

EXCHANGES = 300


def sizes():
    rng = random.Random(5)
    out = [None, 0, 1, 15, 16, 1023, 65535, 65536, 65537, 3 * 1024 * 1024]
    while len(out) < EXCHANGES:
        out.append(rng.choice((0, rng.randrange(1, 300), rng.randrange(300, 70000), rng.randrange(1, 600000))))
    return out


def body_bytes(seq, size):
    return random.Random(seq).randbytes(size) if size else b""


async def payload_of(message):
    chunks = [chunk async for chunk in message.iter.payload(32768)]
    return b"".join(chunks)


class FrameReader:
    """Frames out of a stream: the header first, then exactly the body it declares."""

    def __init__(self, reader, message_class):
        self.reader = reader
        self.cls = message_class
        self.buffer = b""

    async def fill(self):
        chunk = await self.reader.read(65536)
        if not chunk:
            raise ConnectionError("the peer closed mid-frame")
        self.buffer += chunk

    async def next_frame(self):
        while True:
            if self.buffer:
                probe = self.cls.try_deserialize_header(self.buffer)
                if probe is not None:
                    break
            elif self.reader.at_eof():
                return None
            try:
                await self.fill()
            except ConnectionError:
                if not self.buffer:
                    return None
                raise
        _, offset, length = probe
        assert length is not None, "every frame here declares its body"
        while len(self.buffer) < offset + length:
            await self.fill()
        frame, self.buffer = self.buffer[:offset + length], self.buffer[offset + length:]
        return self.cls.deserialize(frame)


async def serve(reader, writer):
    frames = FrameReader(reader, QZRequest)
    while (request := await frames.next_frame()) is not None:
        seq = request.cookies["seq"]
        data = await payload_of(request)
        digest = hashlib.sha256(data).hexdigest()
        ok = digest == request.cookies["sha"] and request.url.params["seq"] == seq
        reply = _QZResponse(200 if ok else 500, cookies={"seq": seq, "sha": digest},
                            payload=TempDataObject.ITP("bin", data[::-1]) if data else None)
        writer.write(reply.serialize())
        await writer.drain()
    writer.close()


async def exchange():
    server = await asyncio.start_server(serve, "127.0.0.1", 0)
    port = server.sockets[0].getsockname()[1]
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    plan = sizes()

    async def send():
        for seq, size in enumerate(plan):
            data = body_bytes(seq, size)
            url = Url("qz://127.0.0.1:%d/echo?seq=%d" % (port, seq))
            payload = None if size is None else TempDataObject.ITP("bin", data)
            cookies = {"seq": seq, "sha": hashlib.sha256(data).hexdigest(), "pad": "c" * (seq % 50)}
            writer.write(QZRequest("POST", url, payload=payload, cookies=cookies).serialize())
            await writer.drain()

    sender = asyncio.create_task(send())
    frames = FrameReader(reader, _QZResponse)
    results = []
    for seq, size in enumerate(plan):
        response = await frames.next_frame()
        data = await payload_of(response)
        results.append((response.command_value, response.cookies["seq"], response.cookies["sha"],
                        hashlib.sha256(data[::-1]).hexdigest(), hashlib.sha256(body_bytes(seq, size)).hexdigest()))
    await sender
    writer.close()
    await writer.wait_closed()
    server.close()
    await server.wait_closed()
    return results


class SocketExchangeTest(unittest.TestCase):
    def test_hundreds_of_requests_and_responses(self):
        results = asyncio.run(exchange())
        self.assertEqual(len(results), EXCHANGES)
        for seq, (command, echoed_seq, server_sha, returned_sha, sent_sha) in enumerate(results):
            self.assertEqual((command, echoed_seq), (200, seq))
            self.assertEqual(server_sha, sent_sha, seq)
            self.assertEqual(returned_sha, sent_sha, seq)


if __name__ == "__main__":
    unittest.main()
