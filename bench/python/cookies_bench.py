"""Cookies from Python: building cookies from a dict at two sizes against msgpack_encode of
the same dict, reading one field against converting the whole map, and setting one field of
fdmap-form cookies against rebuilding the whole map.

Run: PYTHONPATH=build/python "$python" bench/python/cookies_bench.py [--rounds N]
     ($python: the interpreter the build found, as README's "Developing" sets it)

Each round times every case once, in turn, so a busy moment of the machine slows them
alike; the best round of each counts. Prints microseconds per call and each ratio beside
its goal:
- Cookies(dict) per entry at 16,000 entries / per entry at 100 entries: at most 2
  (building is linear in the entries);
- Cookies(dict) / msgpack_encode(dict) at 16,000 entries: at most 3;
- to_dict() / get() on a 50-entry map: at least 5;
- rebuilding the map (to_dict, edit, Cookies(dict)) / set(): above 1.
"""
import argparse
import sys

import _qzobjects as qz
from interleaved import interleaved

SMALL, LARGE = 100, 16000


def cookie_map(n):
    # Fields of the kinds cookies carry: short texts, numbers, flags, small nested maps, lists.
    fields = {}
    for i in range(n):
        kind = i % 5
        if kind == 0:
            fields["session-%d" % i] = "token-%032x" % (i * 7919)
        elif kind == 1:
            fields["count-%d" % i] = i * 1000003
        elif kind == 2:
            fields["flag-%d" % i] = bool(i & 2)
        elif kind == 3:
            fields["prefs-%d" % i] = {"lang": "ru", "theme": "dark", "size": i}
        else:
            fields["tags-%d" % i] = ["a", "b", i]
    return fields


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=15)
    args = parser.parse_args()

    small, large, fields = cookie_map(SMALL), cookie_map(LARGE), cookie_map(50)
    cookies = qz.Cookies(fields)
    middle = "session-25"
    edited = dict(fields, **{middle: "token-new"})

    def set_one():
        c = qz.Cookies(cookies)
        c.set(middle, "token-new")

    def rebuild():
        d = cookies.to_dict()
        d[middle] = "token-new"
        qz.Cookies(d)

    cases = {
        "Cookies(dict) 100": (lambda: qz.Cookies(small), 200),
        "Cookies(dict) 16000": (lambda: qz.Cookies(large), 2),
        "msgpack_encode 16000": (lambda: qz.msgpack_encode(large), 2),
        "get": (lambda: cookies.get(middle), 20000),
        "to_dict": (lambda: cookies.to_dict(), 1000),
        "copy": (lambda: qz.Cookies(cookies), 20000),
        "copy + set": (set_one, 5000),
        "rebuild": (rebuild, 1000),
        "Cookies(dict) 50": (lambda: qz.Cookies(edited), 1000),
    }
    best = interleaved(cases, args.rounds)
    us = {name: t * 1e6 for name, t in best.items()}
    per_entry_small = us["Cookies(dict) 100"] / SMALL
    per_entry_large = us["Cookies(dict) 16000"] / LARGE
    edit = us["copy + set"] - us["copy"]

    print(f"CPython {sys.version.split()[0]}; best of {args.rounds} interleaved rounds")
    print(f"{'measure':<46} {'us':>10} {'ratio':>7} {'goal':>7}")
    print(f"{'Cookies(dict), 100 entries':<46} {us['Cookies(dict) 100']:>10.2f}")
    print(f"{'Cookies(dict), 16,000 entries':<46} {us['Cookies(dict) 16000']:>10.2f}")
    print(f"{'msgpack_encode, same 16,000 entries':<46} {us['msgpack_encode 16000']:>10.2f}")
    print(f"{'  per entry at 16,000 / per entry at 100':<46} {'':>10} {per_entry_large / per_entry_small:>7.2f} "
          f"{'<= 2':>7}")
    print(f"{'  Cookies(dict) / msgpack_encode at 16,000':<46} {'':>10} "
          f"{us['Cookies(dict) 16000'] / us['msgpack_encode 16000']:>7.2f} {'<= 3':>7}")
    print(f"{'Cookies.get, 50-entry map':<46} {us['get']:>10.2f}")
    print(f"{'Cookies.to_dict, same map':<46} {us['to_dict']:>10.2f}")
    print(f"{'  to_dict / get':<46} {'':>10} {us['to_dict'] / us['get']:>7.1f} {'>= 5':>7}")
    print(f"{'Cookies.set on fdmap bytes':<46} {edit:>10.2f}")
    print(f"{'to_dict + edit + Cookies(dict)':<46} {us['rebuild']:>10.2f}")
    print(f"{'  Cookies(dict) alone, 50 entries':<46} {us['Cookies(dict) 50']:>10.2f}")
    print(f"{'  rebuild / set':<46} {'':>10} {us['rebuild'] / edit:>7.1f} {'> 1':>7}")


if __name__ == "__main__":
    main()
