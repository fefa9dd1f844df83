"""Requests and responses from Python, each against the codec doing the same job.

Run: PYTHONPATH=build/python "$python" bench/python/message_bench.py [--rounds N]
     ($python: the interpreter the build found, as README's "Developing" sets it)

1. Round trip: QZRequest(...) + serialize() + deserialize() + awaiting payload (10 cookies,
   ~1 KB dict body), against msgpack_encode + msgpack_decode of one dict of the same fields;
   the same for _QZResponse.
2. A request with a 1 MB bytes body, built and serialised, against msgpack_encode of one dict
   of the same fields. glibc would otherwise trim and remap its heap around every 1 MB
   object, which dominates any loop making two of them, so the script runs itself with the
   allocator's thresholds pinned (MALLOC_MMAP_THRESHOLD_, MALLOC_TRIM_THRESHOLD_) for both
   roads. The body is copied twice on our road (into the body's allocation, then into the
   frame) and once on msgpack_encode's.
3. Header-first parsing of 10,000 frames cut from one stream against parsing each whole
   frame (a rate ratio: higher is better).
4. Memory, in a fresh process: the resident peak of serialize() of a request whose body is
   a list of 700,000 small records, over the frame's size; and what stays resident after
   deserialize() and reading the payload, beside the objects read.

Each round times every case once, in turn, so a busy moment slows them alike; the best
round of each counts. Ratios are printed beside their goals.
"""
import argparse
import os
import subprocess
import sys

import _qzobjects as qz
from interleaved import interleaved

# The tests' helper for the value of an awaitable that is complete when handed out.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "qzpyobjects",
                                "support"))
from streaming_helpers import resolve  # noqa: E402

COOKIES = {"session": "s" * 32, "user": 1234567, "lang": "ru", "theme": "dark", "flag": True,
           "prefs": {"a": 1, "b": 2}, "tags": ["x", "y"], "ts": 1700000000, "ratio": 0.5, "origin": "a.core"}
BODY = {"items": [{"id": i, "name": "item-%d" % i, "price": i * 1.25} for i in range(20)], "note": "n" * 100}
URL_TEXT = "qz://api.example.core:8443/v1/items?page=2&size=20"
URL = qz.Url(URL_TEXT)
BIG = bytes(range(256)) * 4096  # 1 MiB


def request_round_trip():
    frame = qz.QZRequest("post", URL, payload=BODY, cookies=COOKIES).serialize()
    return resolve(qz.QZRequest.deserialize(frame).payload)


def request_fields():
    packed = qz.msgpack_encode({"method": "post", "url": URL_TEXT, "transport": "qz:quik:real", "route": "api",
                                "cookies": COOKIES, "payload": BODY})
    return qz.msgpack_decode(packed)


def response_round_trip():
    frame = qz._QZResponse("ok", payload=BODY, cookies=COOKIES).serialize()
    return resolve(qz._QZResponse.deserialize(frame).payload)


def response_fields():
    packed = qz.msgpack_encode({"command": True, "cookies": COOKIES, "payload": BODY})
    return qz.msgpack_decode(packed)


PINNED = {"MALLOC_MMAP_THRESHOLD_": str(64 << 20), "MALLOC_TRIM_THRESHOLD_": str(256 << 20)}


def big_request():
    return qz.QZRequest("post", URL, payload=BIG, cookies=COOKIES).serialize()


def big_fields():
    return qz.msgpack_encode({"method": "post", "url": URL_TEXT, "transport": "qz:quik:real", "route": "api",
                              "cookies": COOKIES, "payload": BIG})


def frames_stream(count):
    frames = [qz.QZRequest("get", qz.Url("qz://h/p/%d" % (i % 97)), payload=i, cookies={"n": i}).serialize()
              for i in range(count)]
    return frames, b"".join(frames)


def header_first(stream, count):
    at = 0
    for _ in range(count):
        _, offset, length = qz.QZRequest.try_deserialize_header(stream[at:at + 64])
        at += offset + length


def whole(frames):
    for frame in frames:
        qz.QZRequest.deserialize(frame)


def row(label, ours, theirs, goal, unit="us"):
    print(f"  {label:<58} {ours * 1e6:>9.2f} {unit} vs {theirs * 1e6:>9.2f} {unit}  "
          f"ratio {ours / theirs:>5.2f}  goal {goal}")


def speed(rounds):
    assert request_round_trip() == BODY and response_round_trip() == BODY
    assert len(big_request()) > len(BIG)
    count = 10000
    frames, stream = frames_stream(count)
    best = interleaved({
        "request": (request_round_trip, 500), "request fields": (request_fields, 500),
        "response": (response_round_trip, 500), "response fields": (response_fields, 500),
        "big": (big_request, 20), "big msgpack": (big_fields, 20),
        "header-first": (lambda: header_first(stream, count), 1), "whole": (lambda: whole(frames), 1),
    }, rounds)
    print(f"CPython {sys.version.split()[0]}; body {len(qz.msgpack_encode(BODY))} bytes packed, 10 cookies")
    row("request round trip / msgpack of the same fields", best["request"], best["request fields"], "<= 1.30")
    row("response round trip / msgpack of the same fields", best["response"], best["response fields"], "<= 1.30")
    row("1 MiB bytes body: built + serialize() / msgpack_encode (2 copies / 1)", best["big"],
        best["big msgpack"], "<= 1.30")
    print(f"  {'header-first / whole-frame parse rate (10,000 frames)':<58} "
          f"{count / best['header-first']:>9.0f} /s vs {count / best['whole']:>9.0f} /s  "
          f"ratio {best['whole'] / best['header-first']:>5.2f}  goal >= 0.90")


def status_kib(field):
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError("no " + field)


def resident_kib():
    return status_kib("VmRSS")


def reset_peak():
    with open("/proc/self/clear_refs", "w") as refs:
        refs.write("5")


def peak_kib():
    return status_kib("VmHWM")


def memory_child():
    records = [{"id": i, "ok": i % 3 == 0, "v": i * 0.5} for i in range(700_000)]
    request = qz.QZRequest("post", URL, payload=records)
    before = resident_kib()
    reset_peak()
    frame = request.serialize()
    peak = peak_kib() - before
    frame_kib = len(frame) / 1024
    del request, records
    base = resident_kib()
    parsed = qz.QZRequest.deserialize(frame)
    del frame
    read = resolve(parsed.payload)
    held = resident_kib() - base
    del read
    kept = resident_kib() - base
    print(f"  serialize() of 700,000 records ({frame_kib / 1024:.1f} MiB frame): resident peak "
          f"{peak / frame_kib:.2f}x the frame  goal <= 1.60")
    print(f"  after deserialize() and reading the payload, with the objects read dropped: "
          f"{kept / frame_kib:.2f}x the frame still resident (objects read: {(held - kept) / 1024:.1f} MiB)")


def memory():
    here = os.path.abspath(__file__)
    # glibc raises its mmap threshold each time it frees a large mapped block, so whether a
    # dropped 16 MB frame leaves the resident set depends on what the process freed before;
    # the threshold is held at its starting 128 KiB so that the figure is the module's.
    env = {**os.environ, "MALLOC_MMAP_THRESHOLD_": str(128 << 10)}
    env.pop("MALLOC_TRIM_THRESHOLD_", None)
    subprocess.run([sys.executable, here, "--memory-child"], check=True, env=env)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--memory-child", action="store_true")
    args = parser.parse_args()
    if args.memory_child:
        memory_child()
        return
    if any(os.environ.get(name) != value for name, value in PINNED.items()):
        os.execve(sys.executable, [sys.executable] + sys.argv, {**os.environ, **PINNED})
    speed(args.rounds)
    memory()


if __name__ == "__main__":
    main()
