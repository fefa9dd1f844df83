"""Reading a received body in chunks from Python.

1. A 32 MB received body (QZRequest.deserialize of a frame) read through
   `request.iter.raw(65536)` in an async loop, against slicing the same bytes into 64 KiB
   pieces. Target: at most 2x. Both timed in the same interleaved rounds.
2. Extra resident memory while iterating a 64 MB received body through `iter.raw`, against
   the body's size. Target: at most 0.25x.
3. Peak resident memory of a fresh process reading a compressed body that decodes to
   512 MB through `iter.payload(65536)`. Target: below 64 MB above the process's start.

Run: PYTHONPATH=build/python "$python" bench/python/payload_bench.py
     ($python: the interpreter the build found, as README's "Developing" sets it)
Memory is measured in fresh child processes; times are medians of interleaved rounds.
"""
import os
import statistics
import struct
import subprocess
import sys
import time

import _qzobjects as qz

CHUNK = 65536


def received(size):
    body = os.urandom(size)
    frame = qz.QZRequest("post", qz.Url("qz://h/p"), payload=body).serialize()
    return qz.QZRequest.deserialize(frame), body


def drive(coroutine):
    # The chunk awaitables are complete when made, so the loop never suspends.
    try:
        while True:
            coroutine.send(None)
    except StopIteration as stop:
        return stop.value


def slice_all(body):
    n = 0
    for at in range(0, len(body), CHUNK):
        n += len(body[at:at + CHUNK])
    return n


async def read_stream(stream):
    n = 0
    async for chunk in stream:
        n += len(chunk)
    return n


def raw_speed():
    request, body = received(32 << 20)
    wire = drive(read_stream(request.iter.raw(CHUNK)))
    assert wire >= len(body)
    whole, loop, sliced = [], [], []
    for _ in range(9):
        t = time.perf_counter()
        drive(read_stream(request.iter.raw(CHUNK)))
        whole.append(time.perf_counter() - t)
        stream = request.iter.raw(CHUNK)
        t = time.perf_counter()
        drive(read_stream(stream))
        loop.append(time.perf_counter() - t)
        t = time.perf_counter()
        slice_all(body)
        sliced.append(time.perf_counter() - t)
    a, b, c = statistics.median(whole), statistics.median(loop), statistics.median(sliced)
    print("32 MB body in 64 KiB chunks: request.iter.raw(65536) read whole %.1f ms (the chunk loop alone "
          "%.1f ms), slicing %.1f ms; ratio %.2f, loop alone %.2f (target <= 2)" % (a * 1e3, b * 1e3, c * 1e3, a / c, b / c))


def resident():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def peak_resident():
    # VmHWM belongs to this process image; ru_maxrss would carry the parent's peak over.
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no VmHWM")


def child_raw_memory():
    size = 64 << 20
    request, body = received(size)
    del body
    before = resident()
    peak = before
    for _ in range(2):  # each access to iter, read whole
        coroutine = read_raw_sampled(request)
        peak = max(peak, drive(coroutine))
    print("%d %d" % (peak - before, size))


async def read_raw_sampled(request):
    peak = 0
    async for _ in request.iter.raw(CHUNK):
        peak = max(peak, resident())
    return peak


def zstd_rle_frame(size):
    # A frame declaring `size` bytes made of 128 KiB RLE blocks: a few bytes per block, so no
    # source of that size has to exist to build it.
    block = 1 << 17
    header = b"\x28\xb5\x2f\xfd" + bytes([0xC0, (17 - 10) << 3]) + struct.pack("<Q", size)
    blocks = []
    left = size
    while left:
        n = min(block, left)
        left -= n
        word = (n << 3) | (1 << 1) | (1 if left == 0 else 0)
        blocks.append(struct.pack("<I", word)[:3] + b"z")
    return header + b"".join(blocks)


def child_decoded_memory():
    size = 512 << 20
    container = b"\x00\x02\x00\x80" + zstd_rle_frame(size)
    body = qz.TempDataObject.deserialize(container, False)
    frame = qz.QZRequest("post", qz.Url("qz://h/p"), payload=body).serialize()
    request = qz.QZRequest.deserialize(frame)
    del body, frame
    start = peak_resident()
    total = drive(read_stream(request.iter.payload(CHUNK)))
    assert total == size, total
    peak = peak_resident()
    print("%d %d %d" % (start, peak, len(container)))


def in_child(name):
    out = subprocess.run([sys.executable, __file__, name], check=True, capture_output=True, text=True,
                         env=dict(os.environ))
    return [int(x) for x in out.stdout.split()]


def main():
    raw_speed()
    extra, size = in_child("raw-memory")
    print("extra resident memory iterating a 64 MB body (iter accessed twice): %.1f MB, %.2fx the body "
          "(target <= 0.25)" % (extra / 2**20, extra / size))
    start, peak, stored = in_child("decoded-memory")
    print("reading a %d-byte compressed body that decodes to 512 MB in 64 KiB chunks: peak resident "
          "%.1f MB, %.1f MB above the start (target < 64)" % (stored, peak / 2**20, (peak - start) / 2**20))


if __name__ == "__main__":
    if len(sys.argv) > 1:
        {"raw-memory": child_raw_memory, "decoded-memory": child_decoded_memory}[sys.argv[1]]()
    else:
        main()
