"""msgpack_encode on lists of numbers against pickle (protocol 5), and the cost per item of a
large list against a small one.

Run: PYTHONPATH=build/python "$python" bench/python/msgpack_numbers_bench.py [--rounds N] [--clock cpu]
     ($python: the interpreter the build found, as README's "Developing" sets it)

Each list holds 10,000 seeded random numbers of one kind. Rounds are interleaved as in
msgpack_bench.py; the ratio is our encode time over pickle's (lower is better), beside
its goal. The last rows time encode alone on 1,000,000 and on 10,000 items of the same
kind, interleaved, and print the cost per item of the large list over the small one's:
above 1 means a large output costs more per item than a small one. The final rows time the
lists the fastest MessagePack codec is compared on, at 10,000 and 1,000,000 items, against
pickle: a large list should cost no more against pickle than a small one.
"""
import argparse
import pickle
import random
import sys

import _qzobjects as qz
from interleaved import interleaved
from msgpack_bench import measure, parse_args
import msgpack_bench

COUNT = 10_000
LARGE = 1_000_000


def seeded(seed, make, count=COUNT):
    rng = random.Random(seed)
    return [make(rng, i) for i in range(count)]


def uint64(rng, _):
    return rng.randrange(1 << 63, 1 << 64)


def uint64_or_negative(rng, i):
    return uint64(rng, i) if i % 2 == 0 else -rng.randrange(1, 33)


# name, how an item is made, calls per timing, encode goal
KINDS = [
    ("smallints", lambda rng, _: rng.randrange(100), 20, 0.29),
    ("int32", lambda rng, _: rng.randrange(-(1 << 31), 1 << 31), 20, 0.38),
    ("floats", lambda rng, _: rng.uniform(-1e6, 1e6), 20, 0.27),
    ("uint64", uint64, 20, 0.12),
    ("uint64neg", uint64_or_negative, 20, 0.20),
]

# name, how an item is made: the shapes whose cost per item must not grow with the output
SCALED = [
    ("ints", lambda rng, _: rng.randrange(-(1 << 31), 1 << 31)),
    ("shortstrs", lambda rng, i: f"s{rng.randrange(10 ** 6):06d}"),
]
SCALED_GOAL = 1.3

# name, how an item is made, encode goal against pickle at 1 M items (the fastest
# MessagePack codec's, measured in the same rounds where it was installed)
LISTS = [
    ("ints<2^20", lambda rng, _: rng.randrange(1 << 20), 0.41),
    ("item strs", lambda rng, _: f"item-{rng.randrange(10 ** 6):06d}", 0.05),
]


def per_item_growth(make, rounds):
    small, large = seeded(7, make), seeded(7, make, LARGE)
    best = interleaved({"small": (lambda: qz.msgpack_encode(small), 50),
                        "large": (lambda: qz.msgpack_encode(large), 1)}, rounds, msgpack_bench.clock)
    return (best["large"] / LARGE) / (best["small"] / COUNT)


def against_pickle(make, count, rounds):
    """Encode time over pickle's. The two swap places every round: pickling a large list of
    strs fills and frees a memo of every item, which leaves the caches cold for whatever runs
    right after it, so neither always follows the other."""
    doc = seeded(11, make, count)
    calls = max(1, 1_000_000 // count)
    cases = [("qz", (lambda: qz.msgpack_encode(doc), calls)),
             ("pickle", (lambda: pickle.dumps(doc, protocol=5), calls))]
    best = {}
    for round_ in range(rounds):
        timed = interleaved(dict(cases if round_ % 2 == 0 else cases[::-1]), 1, msgpack_bench.clock)
        best = {name: min(best.get(name, float("inf")), seconds) for name, seconds in timed.items()}
    return best["qz"] / best["pickle"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--only", nargs="*", help="row names to run")
    args = parse_args(parser)
    print(f"CPython {sys.version.split()[0]}; ratio = time / pickle protocol 5 (lower is better)")
    print(f"{'list':<10} {'bytes':>8}  {'encode us':>10} {'ratio':>6} {'goal':>5}  {'decode us':>10} {'ratio':>6}")
    for seed, (name, make, calls, goal) in enumerate(KINDS):
        if args.only and name not in args.only:
            continue
        size, best = measure(seeded(seed, make), calls, args.rounds)
        enc = best["qz encode"] / best["pickle dumps"]
        dec = best["qz decode"] / best["pickle loads"]
        print(f"{name:<10} {size:>8}  {best['qz encode'] * 1e6:>10.1f} {enc:>6.2f} {goal:>5.2f}"
              f"  {best['qz decode'] * 1e6:>10.1f} {dec:>6.2f}", flush=True)
    print(f"encode cost per item, {LARGE:,} items over {COUNT:,} (goal <= {SCALED_GOAL})")
    for name, make in SCALED:
        if args.only and name not in args.only:
            continue
        print(f"{name:<10} {per_item_growth(make, args.rounds):>6.2f}", flush=True)
    print(f"encode / pickle at {COUNT:,} and {LARGE:,} items (goal at {LARGE:,})")
    for name, make, goal in LISTS:
        if args.only and name not in args.only:
            continue
        small, large = against_pickle(make, COUNT, args.rounds), against_pickle(make, LARGE, args.rounds)
        print(f"{name:<10} {small:>6.3f} {large:>6.3f} {goal:>5.2f}", flush=True)


if __name__ == "__main__":
    main()
