"""msgpack_encode / msgpack_decode against pickle (protocol 5) and json on this interpreter.

Run: PYTHONPATH=build/python python3 bench/python/msgpack_bench.py
Prints each time and the ratio to pickle (lower is better).
"""
import json
import pickle
import random
import timeit

import _qzobjects as qz


def mixed_dict():
    rng = random.Random(1)
    out = {}
    for i in range(50):
        kind = i % 5
        key = f"field_{i:02d}"
        if kind == 0:
            out[key] = rng.randrange(-10**6, 10**6)
        elif kind == 1:
            out[key] = rng.random()
        elif kind == 2:
            out[key] = "value-" + "x" * rng.randrange(20, 50)
        elif kind == 3:
            out[key] = [rng.randrange(100) for _ in range(3)]
        else:
            out[key] = rng.random() < 0.5
    return out


def tree(depth=0, rng=random.Random(2)):
    if depth == 3:
        name = f"file{rng.randrange(10**6)}.txt"
        return {"name": name, "path": f"/srv/data/projects/{depth}/{name}", "size": rng.randrange(10**7),
                "type": "file", "mtime": 1700000000 + rng.randrange(10**6), "mode": 0o644,
                "owner": "www-data", "hidden": False}
    children = [tree(depth + 1, rng) for _ in range(10)]
    return {"name": f"dir{rng.randrange(1000)}", "type": "dir", "mode": 0o755, "children": children}


def small_dicts():
    return [{"id": i, "name": f"n{i}", "ok": i % 2 == 0} for i in range(10000)]


def best(fn, number):
    return min(timeit.repeat(fn, number=number, repeat=5)) / number


def main():
    cases = [("a: 50-key mixed dict", mixed_dict(), 20000), ("b: tree of ~1000 dicts", tree(), 50),
             ("c: 10,000 small dicts", small_dicts(), 20)]
    for name, value, number in cases:
        packed = qz.msgpack_encode(value)
        pickled = pickle.dumps(value, protocol=5)
        jsoned = json.dumps(value)
        enc = {"qz": best(lambda: qz.msgpack_encode(value), number),
               "pickle": best(lambda: pickle.dumps(value, protocol=5), number),
               "json": best(lambda: json.dumps(value), number)}
        dec = {"qz": best(lambda: qz.msgpack_decode(packed), number),
               "pickle": best(lambda: pickle.loads(pickled), number),
               "json": best(lambda: json.loads(jsoned), number)}
        print(f"{name}: {len(packed)} bytes packed")
        for label, times in (("encode", enc), ("decode", dec)):
            row = "  ".join(f"{k} {v * 1e6:9.1f} us" for k, v in times.items())
            print(f"  {label}: {row}  ratio qz/pickle {times['qz'] / times['pickle']:.2f}")


if __name__ == "__main__":
    main()
