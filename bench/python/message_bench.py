"""Requests from Python: building, writing and reading back a request with 10 cookies and a
~1 KB body, against MessagePack of one dict holding the same fields; and header-first parsing
of 10,000 frames cut from one byte stream, against parsing each whole frame.

Run: PYTHONPATH=build/python python3 bench/python/message_bench.py
Prints microseconds per round trip and frames per second. Target: the request round trip at
most 1.5x the MessagePack round trip.
"""
import timeit

import _qzobjects as qz


def best(fn, number):
    return min(timeit.repeat(fn, number=number, repeat=7)) / number * 1e6


COOKIES = {"session": "s" * 32, "user": 1234567, "lang": "ru", "theme": "dark", "flag": True,
           "prefs": {"a": 1, "b": 2}, "tags": ["x", "y"], "ts": 1700000000, "ratio": 0.5, "origin": "a.core"}
BODY = {"items": [{"id": i, "name": "item-%d" % i, "price": i * 1.25} for i in range(20)], "note": "n" * 100}
URL = qz.Url("qz://api.example.core:8443/v1/items?page=2&size=20")


def request_round_trip():
    return _read(qz.QZRequest("post", URL, payload=BODY, cookies=COOKIES).serialize())


def _read(frame):
    request = qz.QZRequest.deserialize(frame)
    step = request.payload.__await__()
    try:
        next(step)
    except StopIteration as stop:
        return stop.value


def msgpack_round_trip():
    packed = qz.msgpack_encode({"method": "post", "url": "qz://api.example.core:8443/v1/items?page=2&size=20",
                                "transport": "qz:quik:real", "route": "api", "cookies": COOKIES, "payload": BODY})
    return qz.msgpack_decode(packed)


def frames_stream(count):
    frames = [qz.QZRequest("get", qz.Url("qz://h/p/%d" % (i % 97)), payload=i, cookies={"n": i}).serialize()
              for i in range(count)]
    return frames, b"".join(frames)


def header_first(stream, count):
    view = stream
    at = 0
    for _ in range(count):
        _, offset, length = qz.QZRequest.try_deserialize_header(view[at:at + 64])
        at += offset + length


def whole(frames):
    for frame in frames:
        qz.QZRequest.deserialize(frame)


def main():
    assert _read(qz.QZRequest("post", URL, payload=BODY, cookies=COOKIES).serialize()) == BODY
    body_size = len(qz.msgpack_encode(BODY))
    ours = best(request_round_trip, 2000)
    theirs = best(msgpack_round_trip, 2000)
    print("request round trip (10 cookies, %d-byte body): %.2f us; msgpack of the same fields: %.2f us; "
          "ratio %.2f (target <= 1.5)" % (body_size, ours, theirs, ours / theirs))
    count = 10000
    frames, stream = frames_stream(count)
    first = min(timeit.repeat(lambda: header_first(stream, count), number=1, repeat=5))
    full = min(timeit.repeat(lambda: whole(frames), number=1, repeat=5))
    print("header-first parse of %d frames from one stream: %.0f frames/s; whole-frame parse: %.0f frames/s"
          % (count, count / first, count / full))


if __name__ == "__main__":
    main()
