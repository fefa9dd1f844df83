"""m1 on 256 MiB: how long another thread waits for the interpreter lock meanwhile.

A ticker thread sleeps 1 ms at a time and notes its longest wait beyond that sleep while the
main thread runs m1_fast_encrypt(b'\\x01' * 2**28, b'k' * 32), then m1_fast_decrypt of the
blob; the ticker stops before the result is freed, so freeing it is not counted. Rounds
alternate with an idle stretch of the same length, whose longest wait is the ticker's own
noise. The cipher writes straight into the bytes object it returns with the lock let go,
so the wait stays near the idle one.

Run: PYTHONPATH=build/python "$python" bench/python/m1_lock_bench.py [--rounds N] [--mib N]
     ($python: the interpreter the build found, as README's "Developing" sets it)
Goal: the longest wait is a few tens of milliseconds.
"""
import argparse

import _qzobjects as qz
from lock_wait import rounds_of

KEY = b"k" * 32


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--mib", type=int, default=256)
    args = parser.parse_args()
    plain = b"\x01" * (args.mib << 20)
    blob = qz.m1_fast_encrypt(plain, KEY)
    calls = {
        "m1_fast_encrypt": lambda: qz.m1_fast_encrypt(plain, KEY),
        "m1_fast_decrypt": lambda: qz.m1_fast_decrypt(blob, KEY),
    }
    print(f"{args.mib} MiB; the ticker's longest wait beyond its 1 ms sleep, best and worst of {args.rounds} "
          f"rounds (idle: the same stretch with nothing running)")
    for name, call in calls.items():
        busy, idle, took = zip(*rounds_of(call, args.rounds))
        print(f"  {name:16} wait {min(busy) * 1e3:6.1f}-{max(busy) * 1e3:6.1f} ms "
              f"(idle {min(idle) * 1e3:.1f}-{max(idle) * 1e3:.1f} ms), call {min(took) * 1e3:.0f} ms  goal: tens of ms")


if __name__ == "__main__":
    main()
