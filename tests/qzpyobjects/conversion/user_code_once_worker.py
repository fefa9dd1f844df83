"""Runs each value of a table through every road that encodes a Python value and prints one
line per road and value: what the road gave (bytes or error) and how many times each
method of the user's own classes ran. test_user_code_once.py runs it in the module and in
its two-step copy.
"""
import collections
import datetime
import hashlib
import json
import sys

import _qzobjects as qz

CALLS = collections.Counter()


class S(str):
    def __str__(self):
        CALLS["__str__"] += 1
        return str.__str__(self)


class I(int):
    def bit_length(self):
        CALLS["bit_length"] += 1
        return int.bit_length(self)

    def to_bytes(self, *args, **kwargs):
        CALLS["to_bytes"] += 1
        return int.to_bytes(self, *args, **kwargs)


class D(datetime.datetime):
    def replace(self, *args, **kwargs):
        CALLS["replace"] += 1
        return datetime.datetime.replace(self, *args, **kwargs)


class L(list):
    pass


def nested(levels, inner=None, make=list):
    """`levels` containers made by `make` around `inner` (an empty one by default): inside a
    list at depth 0, `inner` lies at depth levels + 1."""
    value = make() if inner is None else inner
    for _ in range(levels):
        value = make([value])
    return value


def when():
    return D(2024, 1, 1, microsecond=5, tzinfo=datetime.timezone.utc)


# name, a maker of the value, the calls each method of the user's classes should run
# (at most once per value). Each refused value has its innermost empty container at
# depth 512, one past the encoder's last.
VALUES = [
    ("depth in a list", lambda: [S("k"), nested(511), S("after")], {"__str__": 2}),
    ("depth, a str 10 levels down", lambda: [nested(9, [S("k")]), nested(511)], {"__str__": 1}),
    ("depth, a str at depth 512", lambda: [nested(510, [S("k")]), nested(511)], {"__str__": 1}),
    ("depth in a dict value", lambda: {S("a"): I(2**70), "deep": nested(511), "later": when()},
     {"__str__": 1, "bit_length": 1, "to_bytes": 1, "replace": 1}),
    ("depth in a tuple key", lambda: {S("k1"): 1, nested(511, make=tuple): S("v"), "z": S("w")}, {"__str__": 3}),
    ("depth in a key of a dict value", lambda: {S("a"): {nested(510, make=tuple): 1}, S("b"): I(-2**80)},
     {"__str__": 2, "bit_length": 1, "to_bytes": 1}),
    ("depth under a list subclass", lambda: L([S("x"), nested(511), when()]), {"__str__": 1, "replace": 1}),
    ("depth in a tuple", lambda: (S("x"), {S("k"): nested(510)}, S("y")), {"__str__": 3}),
    ("depth of an empty dict", lambda: [S("a"), nested(511, {}), S("b")], {"__str__": 2}),
    ("depth, then an unsupported type", lambda: [S("a"), nested(511), S("b"), object()], {"__str__": 2}),
    ("depth in a key, its value unsupported", lambda: {S("a"): 1, nested(511, make=tuple): object(), S("b"): 2},
     {"__str__": 1}),
    ("an unsupported type, then depth", lambda: [S("a"), object(), nested(511)], {"__str__": 1}),
    ("nothing refused", lambda: [S("a"), {S("b"): I(2**70)}, when(), nested(510)],
     {"__str__": 2, "bit_length": 1, "to_bytes": 1, "replace": 1}),
]

URL = qz.Url("qz://a.test/v1")

# Every road that encodes a value the caller gives, and a read of the value kept.
ROADS = [
    ("msgpack_encode", qz.msgpack_encode),
    ("TempDataObject.STP", lambda v: qz.TempDataObject.STP(v).serialize()),
    ("TempDataObject.DMP", lambda v: qz.TempDataObject.DMP("s", v).serialize()),
    ("STPContainer", lambda v: qz.STPContainer(v).serialize()),
    ("DMPContainer", lambda v: qz.DMPContainer("s", v).serialize()),
    ("QZRequest payload", lambda v: qz.QZRequest("post", URL, payload=v).serialize()),
    ("_QZResponse payload", lambda v: qz._QZResponse(1, payload=v).serialize()),
    ("QZRequest cookies", lambda v: qz.QZRequest("get", URL, cookies={"c": v}).serialize()),
    ("_QZResponse cookies", lambda v: qz._QZResponse(1, cookies={"c": v}).serialize()),
    ("STPContainer payload read", lambda v: hashlib.sha256(repr(qz.STPContainer(v).payload).encode()).digest()),
]


def main():
    for value_name, make, expected in VALUES:
        for road_name, road in ROADS:
            value = make()
            CALLS.clear()
            try:
                outcome = road(value).hex()
            except Exception as error:
                outcome = "%s: %s" % (type(error).__name__, error)
            print(json.dumps({"value": value_name, "road": road_name, "outcome": outcome,
                              "calls": dict(sorted(CALLS.items())), "expected": expected}))


if __name__ == "__main__":
    sys.setrecursionlimit(10000)
    main()
