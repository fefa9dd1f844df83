"""msgpack_encode / msgpack_decode against pickle (protocol 5) on the other shapes a network
framework sends: datetimes, big and unsigned integers, lists of small ints and floats, large
bytes and str, long keys, unique short strs, and a stream of small messages.

Run: PYTHONPATH=build/python "$python" bench/python/msgpack_shapes_bench.py [--rounds N] [--clock cpu]
     ($python: the interpreter the build found, as README's "Developing" sets it)

Rounds are interleaved as in msgpack_bench.py (every codec once per round, best round
counts); the ratio is our time over pickle's (lower is better), printed beside its goal
("-" where there is none).
"""
import argparse
import datetime
import sys

from msgpack_bench import measure, parse_args

UTC = datetime.timezone.utc
MB = 1 << 20
NO_GOAL = float("nan")


def datetimes():
    start = datetime.datetime(2024, 1, 1, tzinfo=UTC)
    return [start + datetime.timedelta(seconds=i * 37, microseconds=i * 7919 % 1000000) for i in range(10000)]


def long_keys():
    return {f"{'key-' * 6}{i:016d}": i for i in range(5000)}


def messages():
    return [{"id": i, "type": "event", "user": f"user-{i % 50}", "ts": 1700000000.0 + i, "ok": i % 2 == 0,
             "tags": ["a", "b"], "body": "hello world", "seq": i, "channel": "general", "ref": None}
            for i in range(1000)]


# name, document, calls per timing, (encode goal, decode goal)
SHAPES = [
    ("datetimes", datetimes(), 5, (1.5, 1.5)),
    ("bigints", [(1 << 99) + i * 7919 if i % 2 else -(1 << 98) - i for i in range(10000)], 5, (4.0, 4.0)),
    ("uint64", [(1 << 63) | (i * 0x9E3779B97F4A7C15 % (1 << 63)) for i in range(10000)], 20, (0.13, NO_GOAL)),
    ("smallints", [i * 7 % 100000 - 500 for i in range(10000)], 20, (0.32, 1.18)),
    ("floats", [i * 0.1 for i in range(10000)], 20, (0.32, 0.95)),
    ("bytes1m", bytes(range(256)) * (MB // 256), 20, (1.26, 1.03)),
    ("str1m", "lorem ipsum dolor sit amet " * (MB // 27), 20, (1.27, 1.10)),
    ("str4m", "lorem ipsum dolor sit amet " * (4 * MB // 27), 5, (1.27, 1.10)),
    ("longkeys", long_keys(), 5, (0.23, 1.02)),
    ("shortstrs", [f"s{i:06d}" for i in range(10000)], 10, (0.12, 0.81)),
    ("messages", messages(), 5, (0.49, 1.00)),
]


def goal_text(goal):
    return "    -" if goal != goal else f"{goal:>5.2f}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--only", nargs="*", help="shape names to run")
    args = parse_args(parser)
    print(f"CPython {sys.version.split()[0]}; ratio = time / pickle protocol 5 (lower is better)")
    print(f"{'shape':<10} {'bytes':>8}  {'encode us':>10} {'ratio':>6} {'goal':>5}  {'decode us':>10} {'ratio':>6} {'goal':>5}")
    for name, doc, calls, (enc_goal, dec_goal) in SHAPES:
        if args.only and name not in args.only:
            continue
        size, best = measure(doc, calls, args.rounds)
        enc = best["qz encode"] / best["pickle dumps"]
        dec = best["qz decode"] / best["pickle loads"]
        print(f"{name:<10} {size:>8}  {best['qz encode'] * 1e6:>10.1f} {enc:>6.2f} {goal_text(enc_goal)}"
              f"  {best['qz decode'] * 1e6:>10.1f} {dec:>6.2f} {goal_text(dec_goal)}", flush=True)


if __name__ == "__main__":
    main()
