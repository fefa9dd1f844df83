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
3. What a chunk stream over `iter.payload()` holds while a consumer keeps nothing: the growth
   of a child's peak resident size over the iteration, beyond the body's own bytes (resident
   before it starts), for frames of 8 MiB windows in several orders: ring-decoded frames
   (no declared size) and frames decoded in place (declaring 8 MiB), of RLE blocks or of
   real text that the module compressed at level code 3 in 8 MiB pieces.

Run: PYTHONPATH=build/python python3 bench/python/decoded_bodies_bench.py [--rounds N]
     [--part ticker|memory|streams|both] (memory: parts 2 and 3; streams: part 3 alone)
Goals: the longest wait while reading is a few tens of milliseconds; each peak follows what
the bodies really produce; a chunk stream grows by at most the window, the chunk it makes and
the chunk handed out, and 2 MiB (each row shows its target).
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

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


# How both children read a chunk stream: each chunk dropped as it is counted, so that what
# the stream itself holds is what the peak shows.
DRAIN = r"""
def drain(chunks):
    total = 0
    try:
        while True:
            try:
                next(chunks.__anext__().__await__())
            except StopIteration as done:
                total += len(done.value)
    except StopAsyncIteration:
        return total
    except ValueError as error:
        return f"{total} bytes, then ValueError: {error}"
"""

CHILD = DRAIN + r"""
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
    result = drain(request.iter.payload(65536))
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


# --- what a chunk stream holds ----------------------------------------------------------

MIB = 1 << 20
WINDOW = 8 * MIB
RLE_BLOCK = 1 << 17


def rle_blocks(size):
    """RLE blocks of 128 KiB of 'r', the last one marked last."""
    count = size // RLE_BLOCK
    block = lambda last: (RLE_BLOCK << 3 | 1 << 1 | last).to_bytes(3, "little") + b"r"
    return block(0) * (count - 1) + block(1)


def ring_frame(size):
    """No declared size and an 8 MiB window: decoded through the window's ring."""
    return bytes.fromhex("28b52ffd0068") + rle_blocks(size)


def in_place_frame(size=WINDOW):
    """Declares its size (8-byte field) under an 8 MiB window: decoded in a buffer of that size."""
    return bytes.fromhex("28b52ffdc068") + size.to_bytes(8, "little") + rle_blocks(size)


def text_piece(size, seed):
    words = (b"request", b"response", b"cookie", b"frame", b"header", b"payload", b"domain", b"client",
             b"server", b"stream", b"value", b"object")
    state, out, length = seed, [], 0
    while length < size:
        state = (state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        word = words[(state >> 33) % 12] + b" "
        if (state >> 40) % 5 == 0:
            word += b"%d, " % ((state >> 20) % 100000)
        out.append(word)
        length += len(word)
    return b"".join(out)[:size]


def module_frame(piece):
    """The zstd frame the module writes for `piece` at level code 3."""
    wire = qz.ITPContainer("txt", piece, 0, (1, 0, 0, 3)).serialize()
    return wire[wire.index(bytes.fromhex("28b52ffd")):]


def without_declared_size(frame):
    """`frame` (no checksum, no dictionary) with its content size taken out of the header and
    an 8 MiB window in its place, so that it is decoded through the ring. Its back references
    reach no further than its own 8 MiB."""
    descriptor = frame[4]
    size_field = (0, 2, 4, 8)[descriptor >> 6] or (1 if descriptor & 0x20 else 0)
    window = 0 if descriptor & 0x20 else 1
    assert (descriptor & 0x07) == 0 and len(frame) > 5 + window + size_field
    return frame[:4] + b"\x00" + bytes([(23 - 10) << 3]) + frame[5 + window + size_field:]


def text_frames():
    """Real text: one 8 MiB piece as a ring frame, then another decoded in place."""
    first, second = text_piece(WINDOW, 1), text_piece(WINDOW, 2)
    return without_declared_size(module_frame(first)) + module_frame(second), 2 * WINDOW


STREAM_ROWS = (
    ("a ring frame (16 MiB), then an in-place frame of 8 MiB", 64 << 10,
     lambda: (ring_frame(16 * MIB) + in_place_frame(), 24 * MIB)),
    ("the same with real text (8 MiB ring, 8 MiB in place)", 64 << 10, text_frames),
    ("four in-place frames of 8 MiB", 64 << 10, lambda: (in_place_frame() * 4, 32 * MIB)),
    ("in-place, ring (16 MiB), in-place", 64 << 10,
     lambda: (in_place_frame() + ring_frame(16 * MIB) + in_place_frame(), 32 * MIB)),
    ("a ring frame of 64 MiB", 16 * MIB, lambda: (ring_frame(64 * MIB), 64 * MIB)),
)

STREAM_CHILD = DRAIN + r"""
import json, re, sys
import _qzobjects as qz

def kib(field):
    with open("/proc/self/status") as status:
        return int(re.search(field + r":\s+(\d+) kB", status.read()).group(1))

frames = open(sys.argv[1], "rb").read()
chunk_size = int(sys.argv[2])
request = qz.QZRequest("post", qz.Url("qz://h/p"), payload=qz.TempDataObject(bytes.fromhex("000100090080") + frames))
chunks = request.iter.payload(chunk_size)
with open("/proc/self/clear_refs", "w") as refs:
    refs.write("5")  # the peak restarts from what is resident now, the body included
start = kib("VmRSS")
result = drain(chunks)
print(json.dumps({"added": (kib("VmHWM") - start) << 10, "result": result}))
"""


def stream_part():
    if not os.path.exists("/proc/self/clear_refs"):
        print("chunk streams: needs Linux's resettable peak resident size")
        return
    print("peak growth of a chunk stream over iter.payload() beyond the body's own bytes (8 MiB windows; "
          "target: window + 2 MiB, and 2 chunks more at 16 MiB chunks)")
    with tempfile.TemporaryDirectory() as folder:
        for name, chunk_size, make in STREAM_ROWS:
            frames, expected = make()
            path = os.path.join(folder, "frames")
            with open(path, "wb") as out:
                out.write(frames)
            done = subprocess.run([sys.executable, "-c", STREAM_CHILD, path, str(chunk_size)], capture_output=True,
                                  text=True, env=os.environ)
            label = f"{name}, {chunk_size >> 10} KiB chunks"
            if done.returncode != 0:
                print(f"  {label:72} failed: {done.stderr.strip().splitlines()[-1:]}")
                continue
            report = json.loads(done.stdout)
            target = WINDOW + 2 * MIB + (2 * chunk_size if chunk_size > WINDOW else 0)
            wrong = "" if report["result"] == expected else f"  WRONG: {report['result']}"
            print(f"  {label:72} {report['added'] / MIB:6.1f} MiB (target {target / MIB:4.0f}){wrong}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--part", choices=("ticker", "memory", "streams", "both"), default="both")
    args = parser.parse_args()
    # Memory first: a child's peak counts its parent's at the moment it was started.
    if args.part in ("memory", "both"):
        memory_part()
    if args.part in ("memory", "streams", "both"):
        stream_part()
    if args.part in ("ticker", "both"):
        ticker_part(args.rounds)


if __name__ == "__main__":
    main()
