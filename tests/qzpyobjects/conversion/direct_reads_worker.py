"""Encodes the numeric and text tables of test_direct_reads.py and prints one line per case: its name
and the encoding in hex, or the exception raised.

Run: python direct_reads_worker.py, with the module to test first on sys.path. The test runs
this against the module, its copy that reads objects through the API alone and its two-step
copy, and compares the lines.
"""
import math
import random
import sys

import _qzobjects as qz


class Number(int):
    pass


class Real(float):
    pass


class Items(list):
    pass


def widths():
    """Every digit and byte boundary of both signs, from 0 to beyond 64 bits."""
    values = {0, 1, -1, -32, -33, 127, 128}
    for bits in (7, 8, 15, 16, 30, 31, 32, 60, 63, 64, 65, 90, 91, 128):
        edge = 1 << bits
        values.update((edge - 1, edge, edge + 1, -edge + 1, -edge, -edge - 1))
    return sorted(values)


def runs():
    """Sequences whose kinds change along the list: the encoder adapts its order of
    conversions to the kind it met last, and must give the same bytes at every change."""
    rng = random.Random(5)
    uint64 = [rng.randrange(1 << 63, 1 << 64) for _ in range(6)]
    return {
        "unsigned run": uint64,
        "unsigned then negative": uint64 + [-1, -(1 << 40)] + uint64,
        "unsigned then small": uint64 + [0, 5, 1 << 62] + uint64,
        "unsigned then big": uint64 + [1 << 64, -(1 << 64)] + uint64,
        "alternating": [x for u in uint64 for x in (u, -rng.randrange(1, 33))],
        "unsigned in a tuple": tuple(uint64 + [-2] + uint64),
        "random widths": [rng.randrange(-(1 << rng.randrange(1, 70)), 1 << rng.randrange(1, 70)) for _ in range(400)],
    }


def floats():
    return [0.0, -0.0, 1.5, -2.5, 1e308, -1e-308, 5e-324, math.inf, -math.inf, math.nan, -math.nan, 0.1]


class Growing(str):
    """Appends to its list when converted: the list's items move while it is walked."""
    target = None

    def __str__(self):
        Growing.target.extend(range(1000, 3000))
        return "grew"


class Clearing(str):
    target = None

    def __str__(self):
        Clearing.target.clear()
        return "cleared"


class Shortening(str):
    """Leaves its list shorter than it was, but longer than the items already read."""
    target = None

    def __str__(self):
        del Shortening.target[3:]
        return "shortened"


def moving_lists():
    grows = [1, 2.5, Growing("g"), 3, 1 << 63, 4.5]
    Growing.target = grows
    clears = [1, Clearing("c"), 2, 3.5]
    Clearing.target = clears
    shortens = [Shortening("s"), 1.5, -(1 << 40)] + [float(i) for i in range(40)]
    Shortening.target = shortens
    return {"list that grows": grows, "list that clears": clears, "list that shortens": shortens}


class Text(str):
    pass


def texts():
    """ASCII texts at every header boundary and beside the large-text one, made in each way
    the interpreter makes a str (literal, joined, sliced, decoded, interned, a singleton), and
    texts of every other kind, which are never read in place."""
    made = {}
    for n in (0, 1, 31, 32, 255, 256, 65535, 65536, (1 << 14) - 1, 1 << 14):
        made[f"ascii {n}"] = "a" * n
        made[f"ascii joined {n}"] = "".join(["b"] * n)
    made["sliced"] = "prefix-item-123456"[7:]
    made["decoded"] = b"item-654321".decode("ascii")
    made["interned"] = sys.intern("interned-text")
    made["delete char"] = "\x7f"
    for name, text in (("latin-1", "caf\xe9"), ("two-byte", "\u20ac uro"), ("four-byte", "\U0001f600 wide"),
                       ("surrogate", "a\ud800b"), ("large latin-1", "\xe9" * (1 << 14)),
                       ("large two-byte", "\u20ac" * (1 << 14))):
        made[name] = text
        made[name + " after ascii"] = "abc" + text
    return made


def cases():
    for name, text in texts().items():
        yield f"str {name}", text
        yield f"str subclass {name}", Text(text)
        yield f"str in a list {name}", [text, text[:5], {text: text}]
    yield "strs", list(texts().values())
    ints = widths()
    yield "ints", ints
    for value in ints:
        yield f"int {value}", value
        yield f"int subclass {value}", Number(value)
    yield "bools", [True, False, 1, 0, True]
    for name, seq in runs().items():
        yield name, seq
    yield "floats", floats()
    yield "float subclasses", [Real(x) for x in floats()]
    for x in floats():
        yield f"float {x!r}", x
    mixed = ints + floats() + [True, None, Number(7), Real(2.5)]
    yield "list", mixed
    yield "tuple", tuple(mixed)
    yield "list subclass", Items(mixed)
    yield "nested", [tuple(mixed), [mixed, Items(ints)], {"k": mixed}]
    yield "empty", [[], (), Items()]
    yield from moving_lists().items()


def main():
    for name, value in cases():
        try:
            shown = qz.msgpack_encode(value).hex()
        except Exception as error:  # the line shows what was raised
            shown = f"!{type(error).__name__}: {error}"
        print(f"{name}: {shown}")
    sys.stdout.flush()


if __name__ == "__main__":
    main()
