"""msgpack_encode / msgpack_decode against pickle (protocol 5) on this interpreter.

Run: PYTHONPATH=build/python "$python" bench/python/msgpack_bench.py [--rounds N]
     ($python: the interpreter the build found, as README's "Developing" sets it)

The documents are the framework's shared reference set (`msgpack_docs.py`, looked for in
$QZ_BENCH_DOCS, else in ../shared/bench beside the repository), so every codec is measured
on the same data. Each round times every codec once, in turn, so a busy moment of the
machine slows them alike; the best round of each counts. The ratio is our time over
pickle's (lower is better), printed beside the goal for it. On a busy machine, --clock cpu
times the thread's own CPU time instead of the wall clock, so time spent waiting for a core
is not counted.
"""
import argparse
import os
import pickle
import sys
import time

import _qzobjects as qz
from interleaved import interleaved

GOALS = {"dict50": (0.30, 0.55), "tree": (0.38, 1.00), "list10k": (0.33, 0.85)}


def load_documents():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "..", "..", "shared", "bench")
    sys.path.insert(0, os.environ.get("QZ_BENCH_DOCS", default))
    import msgpack_docs
    return msgpack_docs.CASES


CLOCKS = {"wall": time.perf_counter, "cpu": time.thread_time}
clock = CLOCKS["wall"]


def measure(doc, calls, rounds):
    packed = qz.msgpack_encode(doc)
    pickled = pickle.dumps(doc, protocol=5)
    if qz.msgpack_decode(packed) != doc or pickle.loads(pickled) != doc:
        raise SystemExit("a codec does not give the document back")
    codecs = {"qz encode": lambda: qz.msgpack_encode(doc), "pickle dumps": lambda: pickle.dumps(doc, protocol=5),
              "qz decode": lambda: qz.msgpack_decode(packed), "pickle loads": lambda: pickle.loads(pickled)}
    best = interleaved({name: (fn, calls) for name, fn in codecs.items()}, rounds, clock)
    return len(packed), best


def parse_args(parser):
    global clock
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--clock", choices=sorted(CLOCKS), default="wall")
    args = parser.parse_args()
    clock = CLOCKS[args.clock]
    return args


def main():
    args = parse_args(argparse.ArgumentParser())
    print(f"CPython {sys.version.split()[0]}; ratio = time / pickle protocol 5 (lower is better)")
    print(f"{'document':<9} {'bytes':>7}  {'encode us':>10} {'ratio':>6} {'goal':>5}  {'decode us':>10} {'ratio':>6} {'goal':>5}")
    for name, doc, calls in load_documents():
        size, best = measure(doc, calls, args.rounds)
        enc = best["qz encode"] / best["pickle dumps"]
        dec = best["qz decode"] / best["pickle loads"]
        enc_goal, dec_goal = GOALS.get(name, (float("nan"), float("nan")))
        print(f"{name:<9} {size:>7}  {best['qz encode'] * 1e6:>10.1f} {enc:>6.2f} {enc_goal:>5.2f}"
              f"  {best['qz decode'] * 1e6:>10.1f} {dec:>6.2f} {dec_goal:>5.2f}")


if __name__ == "__main__":
    main()
