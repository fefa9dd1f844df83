"""A short tour of _qzobjects: values to MessagePack and back, response commands, and the
main job: a request built, serialised, read back header-first from a stream that arrives in
pieces, its body read in chunks, and a response built and parsed."""
import asyncio
import datetime

import _qzobjects as qz
from _qzobjects import QZRequest, Url, _QZResponse

document = {
    "user": "ada",
    "id": 2**70,                      # beyond 64 bits: travels as a big integer
    "scores": [1, -2, 3.5],
    "avatar": b"\x89PNG",
    "seen": datetime.datetime(2024, 1, 1, 12, 30, tzinfo=datetime.timezone.utc),
    "tags": ("a", "b"),
    "nested": {"ok": True, "none": None},
}

packed = qz.msgpack_encode(document)
print(f"msgpack_encode: {len(packed)} bytes: {packed.hex()}")
print("msgpack_decode:", qz.msgpack_decode(packed))

for value in (True, 200, "qz:app:404", b"\x00"):
    command = qz.CommandObject(value)
    print(f"{command!r}: ok={command.ok} text={str(command)!r} "
          f"app.NotFound={command.is_(['app', 'NotFound'])} wire={command.serializable()!r}")

# The main job: a request with a URL, cookies and a body goes out as one frame and comes back
# from a byte stream that arrives in pieces, header first; its body is read in chunks.
request = QZRequest("post", Url("qz://api.example.test/v1/notes?limit=10"),
                       payload={"title": "hello", "lines": ["first", "second", "third"]},
                       cookies={"session": "s-42", "qz": {"origin": "https://client.test"}})
frame = request.serialize()
print(f"\n{request!r}: {len(frame)}-byte frame, origin={request.origin!r}")

stream = frame + QZRequest("get", Url("qz://api.example.test/v1/ping")).serialize()
buffer, pieces = b"", [stream[i:i + 7] for i in range(0, len(stream), 7)]
while pieces and (probe := QZRequest.try_deserialize_header(buffer)) is None:
    buffer += pieces.pop(0)          # not even the header yet: wait for more bytes
head, offset, length = probe
print(f"header complete after {len(buffer)} bytes: {head!r}, body of {length} bytes at {offset}")
buffer += b"".join(pieces)           # the rest arrives
received = QZRequest.deserialize(buffer[:offset + length])
print("cookies:", received.cookies.to_dict(), "url path:", received.url.path)


async def read_body(message):
    chunks = [chunk async for chunk in message.iter.raw(16)]
    print("body container in chunks of", [len(c) for c in chunks], "->",
          (await message.iter.header), "->", await message.payload)

asyncio.run(read_body(received))
rest = buffer[offset + length:]
print("next frame in the stream:", QZRequest.deserialize(rest))

# The answer: a command, cookies and a body, parsed back the same two ways.
response = _QZResponse(200, payload=[1, 2, 3], cookies={"seq": 1})
answer = response.serialize()
head, offset, length = _QZResponse.try_deserialize_header(answer)
print(f"response: {answer.hex()} -> command {head.command_value}, body of {length} bytes;",
      "parsed:", _QZResponse.deserialize(answer)._payload_now(),
      _QZResponse.deserialize(answer).cookies.to_dict())
