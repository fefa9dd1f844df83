"""Url(text) + toString() against urllib.parse.urlsplit(text) + geturl() on the same texts.

Run: PYTHONPATH=build/python "$python" bench/python/url_bench.py
     ($python: the interpreter the build found, as README's "Developing" sets it)
Prints the best time per URL of five runs and the ratio Url / urllib (target: at most 0.5).
urlsplit keeps an LRU cache of 128 recent texts, so each set is timed twice: over 2000
distinct texts (every urlsplit call parses) and over 4 texts repeated (every call is a cache
hit). urllib only splits and rejoins; Url also types every query value and writes the host
in IPv6 form when it has a port.
"""
import random
import timeit
import urllib.parse

from _qzobjects import Url

DISTINCT = 2000


def word(rng, low, high):
    return "".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(low, high)))


def short(rng):
    return f"qz://{word(rng, 4, 10)}.example.org/{word(rng, 2, 8)}/{rng.randrange(1000)}"


def port_and_query(rng):
    return (f"qz://api.{word(rng, 3, 8)}.org:{rng.randrange(1, 65536)}/v1/{word(rng, 3, 8)}"
            f"?limit={rng.randrange(100)}&offset={rng.randrange(10000)}&sort={word(rng, 3, 6)}&x={rng.random():.3f}")


def chain_and_long_query(rng):
    query = "&".join(f"k{i}={rng.randrange(10**6)}" for i in range(12))
    return f"tcp~edge~qz://svc.{word(rng, 4, 8)}.internal:4443/deep/path/{word(rng, 4, 9)}?{query}#s{rng.randrange(9)}"


SETS = {"short": short, "port + query": port_and_query, "chain + long query": chain_and_long_query}


def best(fn, number):
    return min(timeit.repeat(fn, number=number, repeat=5)) / number


def per_url(texts, number):
    split = urllib.parse.urlsplit

    def ours():
        for t in texts:
            Url(t).toString()

    def theirs():
        for t in texts:
            split(t).geturl()

    urllib.parse.clear_cache()
    return best(ours, number) / len(texts), best(theirs, number) / len(texts)


def main():
    rng = random.Random(7)
    print(f"{'texts':<20} {'cache':<9} {'Url us':>8} {'urllib us':>10} {'ratio':>6}")
    for name, make in SETS.items():
        distinct = [make(rng) for _ in range(DISTINCT)]
        for label, texts, number in (("cold", distinct, 20), ("warm", distinct[:4], 10000)):
            mine, other = per_url(texts, number)
            print(f"{name:<20} {label:<9} {mine * 1e6:8.3f} {other * 1e6:10.3f} {mine / other:6.2f}")


if __name__ == "__main__":
    main()
