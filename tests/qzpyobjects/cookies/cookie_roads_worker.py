"""Builds Cookies from a seeded corpus of dicts and prints one line per case.

Run: python cookie_roads_worker.py SEED COUNT, with the module to test first on sys.path.
test_cookie_roads.py runs this against the module, which writes a dict straight from its
objects, and against its copy built with QZ_MSGPACK_TWO_STEP, which writes it through the
core Value: both must give the same bytes and raise the same errors, in the same order.
The values come from the MessagePack roads' corpus (str and int subclasses, nested dicts,
bytes, typed values, hostile nesting, objects that change their container); on top of
those, refused objects are placed at chosen positions, and str subclasses change the very
dict being written.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "conversion"))

import _qzobjects as qz  # noqa: E402
from msgpack_roads_worker import Corpus, Grower, Number, Raw, Table, Text, nested, outcome  # noqa: E402

SIZES = [0, 1, 2, 3, 5, 15, 16, 63, 64, 65, 300]


class Unsupported:
    pass


def too_deep_for_the_encoder():
    """Converts (513 levels), but the encoder refuses it: an error found after conversion."""
    return nested(512, [])


def too_deep_to_convert():
    return nested(514, None)


def plain_value(corpus, depth=0):
    """A value of the kinds cookies carry, every one of them writable."""
    rng = corpus.rng
    kind = rng.randrange(12 if depth < 2 else 8)
    if kind < 3:
        return corpus.text()
    if kind < 5:
        return corpus.integer()
    if kind == 5:
        return rng.choice([None, True, False, 1.5, Text("sub"), Number(2**70), b"raw", Raw(b"r")])
    if kind == 6:
        return corpus.typed()
    if kind == 7:
        return rng.randbytes(rng.randrange(40))
    if kind < 10:
        return {corpus.text(): plain_value(corpus, depth + 1) for _ in range(rng.randrange(4))}
    return [plain_value(corpus, depth + 1) for _ in range(rng.randrange(4))]


def random_key(corpus):
    rng = corpus.rng
    if rng.random() < 0.8:
        return corpus.text()
    if rng.random() < 0.8:
        return rng.choice([Text("sub"), Number(7), 1, -1, 2**64, b"k", None, True, 1.5])
    key = corpus.scalar()
    hash(key)  # unhashable keys (bytearray, ...) are left out by the caller
    return key


def random_dict(corpus):
    rng = corpus.rng
    cookies = Table() if rng.random() < 0.1 else {}
    for _ in range(rng.choice(SIZES)):
        try:
            cookies[random_key(corpus)] = plain_value(corpus)
        except TypeError:
            pass
    return cookies


def with_wild_value(corpus, cookies):
    """One value from the MessagePack roads' corpus, hostile ones included, at a random place."""
    rng = corpus.rng
    items = list(cookies.items())
    wild = corpus.hostile() if rng.random() < 0.3 else corpus.value()
    items.insert(rng.randrange(len(items) + 1), ("wild", wild))
    return dict(items)


def with_faults(corpus, cookies):
    """Up to two refused objects at random positions, as keys or values."""
    rng = corpus.rng
    items = list(cookies.items())
    faults = [Unsupported, too_deep_for_the_encoder, too_deep_to_convert, lambda: Text("fine")]
    for _ in range(rng.randrange(1, 3)):
        fault = rng.choice(faults)()
        at = rng.randrange(len(items) + 1)
        if rng.random() < 0.5 and not isinstance(fault, list):
            items.insert(at, (fault, 1))
        else:
            items.insert(at, ("fault-%d" % at, fault))
    return dict(items)


def self_changing(corpus, cookies):
    """A str subclass whose conversion adds a key to the dict being written."""
    grow = Grower("g")
    grow.target = cookies
    if corpus.rng.random() < 0.5:
        cookies["grower"] = grow
    else:
        cookies[grow] = 1
    return cookies


def cases(seed, count):
    corpus = Corpus(seed)
    for i in range(count):
        cookies = random_dict(corpus)
        if i % 4 == 1:
            cookies = with_faults(corpus, cookies)
        elif i % 4 == 2:
            cookies = with_wild_value(corpus, cookies)
        elif i % 20 == 3:
            cookies = self_changing(corpus, cookies)
        yield i, cookies


def main():
    reported = []  # what the conversion reported as unraisable (a failing __str__)
    sys.unraisablehook = lambda u: reported.append("%s: %s" % (type(u.exc_value).__name__, u.exc_value))
    for i, cookies in cases(int(sys.argv[1]), int(sys.argv[2])):
        line = outcome(lambda: qz.Cookies(cookies).wire_bytes() or b"", hexed=True)
        print("cookies %d %s unraisable=%r" % (i, line, reported))
        reported.clear()


if __name__ == "__main__":
    main()
