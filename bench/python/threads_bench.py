"""Heavy body work from several threads: four threads each compressing an 8 MB body
(ITPContainer with zstd, .serialize()) at once, against the same four one after another.
Compression of a large body lets the interpreter lock go, so the threads overlap.

Run: PYTHONPATH=build/python "$python" bench/python/threads_bench.py [--rounds N]
     ($python: the interpreter the build found, as README's "Developing" sets it)
Goal: together at least 3x faster than one after another (on a machine with four free
cores). Rounds alternate the two ways; the best round of each counts.
"""
import argparse
import random
import threading
import time

import _qzobjects as qz

THREADS = 4
ZSTD = (1, 0, 0, 0)  # zstd level 1


def body(seed, size=8 << 20):
    rng = random.Random(seed)
    words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randrange(3, 9)))
             for _ in range(4000)]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words) + b" "
    return bytes(out[:size])


def compress(container):
    return container.serialize()


def one_after_another(containers):
    start = time.perf_counter()
    for container in containers:
        compress(container)
    return time.perf_counter() - start


def together(containers):
    threads = [threading.Thread(target=compress, args=(c,)) for c in containers]
    start = time.perf_counter()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    containers = [qz.ITPContainer("raw", body(i), 0, ZSTD) for i in range(THREADS)]
    serial = parallel = float("inf")
    for _ in range(args.rounds):
        serial = min(serial, one_after_another(containers))
        parallel = min(parallel, together(containers))
    print(f"{THREADS} x 8 MiB zstd ITP serialize(): one after another {serial * 1e3:.0f} ms, "
          f"together {parallel * 1e3:.0f} ms; speed-up {serial / parallel:.2f}x  goal >= 3.00")


if __name__ == "__main__":
    main()
