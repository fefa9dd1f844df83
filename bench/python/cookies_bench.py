"""Cookies from Python: reading one field of a 50-entry cookie map against converting the
whole map, and setting one field of fdmap-form cookies against rebuilding the whole map.

Run: PYTHONPATH=build/python python3 bench/python/cookies_bench.py
Prints microseconds per call (lower is better) and the ratios. Targets: one get at least 5x
faster than to_dict(); one set cheaper than building the map anew.
"""
import timeit

import _qzobjects as qz


def best(fn, number):
    return min(timeit.repeat(fn, number=number, repeat=7)) / number * 1e6


def cookie_map():
    # Fifty fields of the kinds cookies carry: short texts, numbers, flags, small nested maps.
    fields = {}
    for i in range(50):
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
    fields = cookie_map()
    cookies = qz.Cookies(fields)
    middle = "session-25"
    get = best(lambda: cookies.get(middle), 20000)
    whole = best(lambda: cookies.to_dict(), 2000)
    print(f"Cookies.get, 50-entry map      {get:8.2f} us")
    print(f"Cookies.to_dict, same map      {whole:8.2f} us")
    print(f"  to_dict / get                {whole / get:8.1f}x  (target >= 5x)")

    def set_one():
        c = qz.Cookies(cookies)
        c.set(middle, "token-new")

    def rebuild():
        d = cookies.to_dict()
        d[middle] = "token-new"
        qz.Cookies(d)

    copy = best(lambda: qz.Cookies(cookies), 20000)
    edit = best(set_one, 5000) - copy
    build = best(rebuild, 2000)
    edited = dict(fields, **{middle: "token-new"})
    encode = best(lambda: qz.Cookies(edited), 2000)
    print(f"Cookies.set on fdmap bytes     {edit:8.2f} us")
    print(f"to_dict + edit + Cookies(dict) {build:8.2f} us")
    print(f"  Cookies(dict) alone          {encode:8.2f} us")
    print(f"  rebuild / set                {build / edit:8.1f}x")


if __name__ == "__main__":
    main()
