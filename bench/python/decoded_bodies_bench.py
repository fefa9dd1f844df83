"""Large decoded bodies: what other threads wait, and what memory a body costs.

1. A ticker thread notes its longest wait beyond its 0.5 ms sleep (lock_wait.py) while
   the main thread decodes a 256 MiB zstd ITP body and gets it back as bytes, road by road;
   rounds alternate with an idle stretch of the same length, whose longest wait is the
   ticker's own noise. The decoding and the copy into the bytes object run with the
   interpreter lock let go, so the wait stays near the idle one.
2. Peak resident memory of a child interpreter that decodes bodies: lying frames on six
   threads, 256 MiB bodies with and without a declared size on six threads, a body of
   1 GiB + 1 byte (refused) under windows of 128 KiB, 8 MiB and 2^27 (the last refused at
   once), a chunk stream over a 13-byte frame declaring 8 MiB, and chunk streams over
   128 MiB of RLE blocks under the largest window a frame may have (8 MiB) and under 2^27
   (refused).

Run: PYTHONPATH=build/python python3 bench/python/decoded_bodies_bench.py [--rounds N]
Goals: the longest wait while reading is a few tens of milliseconds; each peak follows what
the bodies really produce.
"""
import argparse
import json
import os
import subprocess
import sys

import _qzobjects as qz
from lock_wait import rounds_of

SIZE = 256 << 20
ZSTD = (1, 0, 0, 0)


def itp_wire(size):
    return qz.ITPContainer("raw", bytes(size), 0, ZSTD).serialize()


def roads(wire):
    container = qz.ITPContainer.deserialize(wire)
    request = qz.QZRequest("post", qz.Url("qz://h/p"), payload=qz.TempDataObject(wire)).serialize()

    def message_payload():
        steps = qz.QZRequest.deserialize(request).payload.__await__()
        try:
            next(steps)
        except StopIteration as done:
            return done.value
        raise AssertionError("payload awaitable did not finish")

    return {
        "ITPContainer.deserialize(w).payload": lambda: qz.ITPContainer.deserialize(wire).payload,
        "ITPContainer.payload (decoded before)": lambda: container.payload,
        "TempDataObject(w).payload": lambda: qz.TempDataObject(wire).payload,
        "QZRequest payload": message_payload,
    }


def ticker_part(rounds):
    wire = itp_wire(SIZE)
    print(f"a {len(wire)}-byte ITP body decoding to {SIZE >> 20} MiB; the ticker's longest wait beyond its "
          f"0.5 ms sleep, best and worst of {rounds} rounds (idle: the same stretch with nothing running)")
    for name, read in roads(wire).items():
        busy, idle, took = zip(*rounds_of(read, rounds, tick=0.0005))
        print(f"  {name:40} wait {min(busy) * 1e3:6.1f}-{max(busy) * 1e3:6.1f} ms "
              f"(idle {min(idle) * 1e3:.1f}-{max(idle) * 1e3:.1f} ms), read {min(took) * 1e3:.0f} ms")


CHILD = r"""
import json, resource, sys, threading
import _qzobjects as qz
case = sys.argv[1]

def itp(zstd):
    return bytes.fromhex("000100090080") + zstd

def read(wire):
    try:
        return len(qz.TempDataObject(wire).payload)
    except ValueError as error:
        return str(error)

def on_threads(n, work):
    threads = [threading.Thread(target=work) for _ in range(n)]
    for t in threads: t.start()
    for t in threads: t.join()

def rle_frame(size, declared, window_log=17):
    # RLE blocks of 128 KiB of zeros, so no compressor need hold the source, under a header
    # that declares the size (8-byte field) or not, with a window of 2^window_log bytes.
    block = ((1 << 17) << 3 | 1 << 1).to_bytes(3, "little") + b"\0"
    blocks, rest = divmod(size, 1 << 17)
    window = bytes([(window_log - 10) << 3])
    header = (bytes.fromhex("28b52ffdc0") + window + size.to_bytes(8, "little") if declared
              else bytes.fromhex("28b52ffd00") + window)
    frame = header + block * blocks
    last = ((rest << 3) | (1 << 1) | 1).to_bytes(3, "little") + b"\0"
    return frame + last

result = None
if case == "lying frames, 6 threads":
    frame = bytes.fromhex("28b52ffd803800000040") + bytes.fromhex("0c000000") * 8191 + bytes.fromhex("0d000000")
    five = bytes.fromhex("28b52ffd803800000040") + (bytes.fromhex("2c0000") + b"\xff" * 5) * 8191 + bytes.fromhex("2d0000") + b"\xff" * 5
    on_threads(6, lambda: [read(itp(frame)), read(itp(five))])
elif case.startswith("256 MiB"):
    wire = itp(rle_frame(256 << 20, "undeclared" not in case))
    on_threads(6, lambda: read(wire))
elif case.startswith("1 GiB + 1 undeclared"):
    window_log = 23 if "8 MiB window" in case else 27 if "2^27" in case else 17
    result = read(itp(rle_frame((1 << 30) + 1, False, window_log)))
elif case.startswith("128 MiB undeclared, chunk stream"):
    # The decoder keeps the frame's window as history: 8 MiB at most, a larger one refused.
    frame = rle_frame(128 << 20, False, 27 if "2^27" in case else 23)
    request = qz.QZRequest("post", qz.Url("qz://h/p"), payload=qz.TempDataObject(itp(frame)))
    chunks = request.iter.payload(65536)
    total = 0
    try:
        while True:
            try:
                next(chunks.__anext__().__await__())
            except StopIteration as done:
                total += len(done.value)
    except StopAsyncIteration:
        result = f"{total} bytes"
    except ValueError as error:
        result = f"{total} bytes, then ValueError: {error}"
elif case == "a 13-byte frame declaring 8 MiB, chunk stream":
    # The header, then a raw block of 100 bytes announced and never sent.
    frame = bytes.fromhex("28b52ffd8038") + (8 << 20).to_bytes(4, "little") + bytes.fromhex("200300")
    request = qz.QZRequest("post", qz.Url("qz://h/p"), payload=qz.TempDataObject(itp(frame)))
    try:
        next(request.iter.payload(65536).__anext__().__await__())
    except (StopIteration, StopAsyncIteration, ValueError) as error:
        result = f"{type(error).__name__}: {error}"
print(json.dumps({"peak_mb": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024, "result": result}))
"""

CASES = ("lying frames, 6 threads", "256 MiB declared, 6 threads", "256 MiB undeclared, 6 threads",
         "1 GiB + 1 undeclared, refused", "1 GiB + 1 undeclared, 8 MiB window, refused",
         "1 GiB + 1 undeclared, 2^27 window, refused",
         "a 13-byte frame declaring 8 MiB, chunk stream", "128 MiB undeclared, chunk stream, 8 MiB window",
         "128 MiB undeclared, chunk stream, 2^27 window")


def memory_part():
    base = json.loads(subprocess.run([sys.executable, "-c", CHILD, "none"], capture_output=True, text=True,
                                     env=os.environ, check=True).stdout)["peak_mb"]
    print(f"peak resident of a child interpreter (the module alone: {base:.0f} MB)")
    for case in CASES:
        done = subprocess.run([sys.executable, "-c", CHILD, case], capture_output=True, text=True, env=os.environ)
        if done.returncode != 0:
            print(f"  {case:50} failed: {done.stderr.strip().splitlines()[-1:]}")
            continue
        report = json.loads(done.stdout)
        print(f"  {case:50} {report['peak_mb']:7.0f} MB  {report['result'] or ''}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--part", choices=("ticker", "memory", "both"), default="both")
    args = parser.parse_args()
    # Memory first: a child's peak counts its parent's at the moment it was started.
    if args.part in ("memory", "both"):
        memory_part()
    if args.part in ("ticker", "both"):
        ticker_part(args.rounds)


if __name__ == "__main__":
    main()
