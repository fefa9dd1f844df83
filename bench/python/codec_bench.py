"""m1_fast_encrypt / m1_fast_decrypt and user_friendly_encode / user_friendly_decode timings.

Run: PYTHONPATH=build/python "$python" bench/python/codec_bench.py
     ($python: the interpreter the build found, as README's "Developing" sets it)
Prints the best time per call of five runs and, for m1, the throughput.
"""
import random
import timeit

import _qzobjects as qz


def best(fn, number):
    return min(timeit.repeat(fn, number=number, repeat=5)) / number


def show(label, seconds, size=None):
    line = f"  {label:<28} {seconds * 1e6:12.2f} us"
    if size:
        line += f"  {size / seconds / 2**20:9.1f} MiB/s"
    print(line)


def main():
    rng = random.Random(5)
    key = rng.randbytes(32)

    print("m1 (two layers; the key schedule is recomputed on every call)")
    for label, size, number in (("1 KB", 1024, 5000), ("16 KB", 16 * 1024, 1000), ("1 MB", 2**20, 20)):
        plain = rng.randbytes(size)
        blob = qz.m1_fast_encrypt(plain, key)
        show(f"encrypt {label}", best(lambda: qz.m1_fast_encrypt(plain, key), number), size)
        show(f"decrypt {label}", best(lambda: qz.m1_fast_decrypt(blob, key), number), size)

    print("user-friendly text (base 62)")
    for label, size, number in (("32 B", 32, 50000), ("64 KiB", 64 * 1024, 3)):
        data = b"\x01" + rng.randbytes(size - 1)
        text = qz.user_friendly_encode(data)
        show(f"encode {label}", best(lambda: qz.user_friendly_encode(data), number))
        show(f"decode {label} ({len(text)} chars)", best(lambda: qz.user_friendly_decode(text), number))


if __name__ == "__main__":
    main()
