"""Requests from Python: the whole round of one request against MessagePack of the same
fields, and header-first parsing of a stream of frames against parsing whole frames.

Run: PYTHONPATH=build/python python3 bench/python/message_bench.py
1. `QZRequest(...)` + `serialize()` + `QZRequest.deserialize()` + reading the payload, for a
   request with 10 cookies and a ~1 KB body, against `msgpack_encode` + `msgpack_decode` of a
   dict holding the same fields. Target: at most 1.5x.
2. 10,000 frames in one byte stream, found with `try_deserialize_header` and then parsed,
   against `deserialize` of the same frames already cut apart (frames per second).
"""
import timeit

import _qzobjects as qz
from _qzobjects import QZRequest, Url

URL = "qz://api.example.test/v1/items/42?limit=10&sort=name"


def best(fn, number):
    return min(timeit.repeat(fn, number=number, repeat=7)) / number


def cookies():
    return {"session": "s-0123456789abcdef0123456789abcdef", "user": 4242, "lang": "en",
            "theme": "dark", "tz": "Europe/Berlin", "seen": 1733990400, "ab": [1, 0, 1],
            "qz": {"origin": "https://client.test"}, "trusted": True, "scale": 1.25}


def body():
    return {"name": "widget", "tags": ["a", "b", "c"], "blob": bytes(range(256)) * 3,
            "notes": "x" * 120, "count": 17}


def resolve(awaitable):
    it = awaitable.__await__()
    try:
        next(it)
    except StopIteration as stop:
        return stop.value
    raise AssertionError("the awaitable did not complete")


def request_round(url, c, b):
    frame = QZRequest("post", url, payload=b, cookies=c).serialize()
    got = QZRequest.deserialize(frame)
    return resolve(got.payload)


def msgpack_round(c, b):
    packed = qz.msgpack_encode({"method": "post", "url": URL, "transport": "qz:quik:real",
                                "route": "api", "cookies": c, "payload": b})
    return qz.msgpack_decode(packed)["payload"]


def split_stream(stream, count):
    """Finds every frame of the stream header-first, the way a transport reads a socket."""
    pos, found = 0, 0
    view = memoryview(stream)
    while pos < len(stream):
        head, offset, length = QZRequest.try_deserialize_header(bytes(view[pos:pos + 4096]))
        end = pos + offset + length
        QZRequest.deserialize(bytes(view[pos:end]))
        pos, found = end, found + 1
    assert found == count


def main():
    url, c, b = Url(URL), cookies(), body()
    frame = QZRequest("post", url, payload=b, cookies=c).serialize()
    assert request_round(url, c, b) == b and msgpack_round(c, b) == b
    ours = best(lambda: request_round(url, c, b), 5000)
    theirs = best(lambda: msgpack_round(c, b), 5000)
    print(f"request round trip, {len(frame)} B frame  {ours * 1e6:8.2f} us")
    print(f"msgpack round trip, same fields       {theirs * 1e6:8.2f} us")
    print(f"  ratio                               {ours / theirs:8.2f}x  (target <= 1.5x)")

    count = 10000
    frames = [QZRequest(("get", "post")[i % 2], Url("qz://h.test/items/%d" % i),
                        payload=None if i % 3 == 0 else {"i": i, "data": b"d" * (i % 200)},
                        cookies={"seq": i, "session": "s-%d" % i}).serialize()
              for i in range(count)]
    stream = b"".join(frames)
    header_first = best(lambda: split_stream(stream, count), 1)
    whole = best(lambda: [QZRequest.deserialize(f) for f in frames], 1)
    probes = best(lambda: [QZRequest.try_deserialize_header(f) for f in frames], 1)
    print(f"{count} frames, {len(stream)} B stream:")
    print(f"  header-first + parse from stream    {count / header_first:10.0f} frames/s")
    print(f"  deserialize of whole frames         {count / whole:10.0f} frames/s")
    print(f"  try_deserialize_header alone        {count / probes:10.0f} frames/s")
    print(f"  header-first / whole                {whole / header_first:8.2f}x the speed")


if __name__ == "__main__":
    main()
