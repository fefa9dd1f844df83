"""Seeded property test: for URLs built at random from the grammar's pieces, the text form of a
parsed Url parses back to the same parts."""
import math
import random
import string
import unittest

from _qzobjects import Url

SEED = 20261212
CASES = 3000

HOST_CHARS = string.ascii_letters + string.digits + "@*-.<>_~"
# Bracketed hosts may hold any text but "]" and the characters that end the host part.
BRACKET_CHARS = string.ascii_letters + string.digits + ":. %!$'()*+,;=@-_~" + "é漢"
PATH_CHARS = string.ascii_letters + string.digits + "/-._~!$'()*+,;=:@% [" + "ü"
KEY_CHARS = string.ascii_letters + string.digits + "_-.~+%[]()' "
FRAGMENT_CHARS = string.ascii_letters + string.digits + "/?&=#:@ -"
WORDS = ["abc", "x", "hello", "Q", "inf", "nan", "none", "true", "TRUE", "e"]


def text(rng, chars, low, high):
    return "".join(rng.choice(chars) for _ in range(rng.randint(low, high)))


def chain(rng):
    link = lambda: text(rng, string.ascii_letters + string.digits + "+-._", 0, 5)  # noqa: E731
    form = rng.randrange(6)
    scheme = rng.choice(["qz", "lib", "file", link()])
    if form == 0:
        return scheme
    if form == 1:
        return f"{link()}~{scheme}"
    if form == 2:
        return f"{link()}~{link()}~{scheme}"
    if form == 3:
        return f"{link()}~~{scheme}"
    if form == 4:
        return ""
    return "lib"


def host(rng):
    form = rng.randrange(4)
    if form == 0:
        name = text(rng, HOST_CHARS, 1, 12)
    elif form == 1:
        name = "[" + text(rng, BRACKET_CHARS, 1, 12) + "]"
    elif form == 2:
        name = ".".join(str(rng.randrange(256)) for _ in range(4))
    else:
        name = "127.0.0.1"
    if rng.random() < 0.4:
        port = rng.choice([0, 80, 65535, 2**64 - 1, rng.randrange(2**64)])
        name += ":" + "0" * rng.randrange(3) + str(port)
    return name


def value(rng):
    kind = rng.randrange(12)
    if kind == 0:
        return rng.choice(["None", "True", "False", " True ", ""])
    if kind == 1:
        return str(rng.randrange(-2**63, 2**63))
    if kind == 2:
        return rng.choice(["0x_ff", "-0b101", "0o17", "1_000", "+7", "007", "0_0", "9223372036854775808",
                           "-170141183460469231731687303715884105727", "0x"])
    if kind == 3:
        return repr(rng.uniform(-1e6, 1e6))
    if kind == 4:
        return repr(rng.choice([1e-300, 5e-324, 1.7976931348623157e308, 1e16, 1e15, 0.0001, 1e-05, -0.0]))
    if kind == 5:
        return rng.choice(["1e5", "1.", ".5", "-.5", "1.e3", "1_0.5", "2E-3", "1e+2"])
    if kind == 6:
        word = rng.choice(WORDS)
        return rng.choice(["'", '"']) + word + rng.choice(["'", '"'])
    if kind == 7:
        return rng.choice(["[1, 2]", "(1,)", "{'a': 1}", "[a, b]", "[1, 2", "()", "[[1], {'k': (2, 3)}]"])
    if kind == 8:
        return text(rng, string.ascii_letters + " +%=!'\"()", 0, 8)
    if kind == 9:
        return rng.choice(WORDS)
    if kind == 10:
        return " " * rng.randint(1, 3)
    return text(rng, string.digits + "._eE+-", 1, 6)


def query(rng):
    pieces = []
    keys = [text(rng, KEY_CHARS, 0, 5) for _ in range(rng.randint(1, 4))]
    for _ in range(rng.randint(0, 6)):
        key = rng.choice(keys)
        pieces.append(key if rng.random() < 0.2 else f"{key}={value(rng)}")
    return "&".join(pieces)


def url_text(rng):
    scheme = chain(rng)
    head = f"{scheme}://"
    if scheme.endswith("file") and rng.random() < 0.5:
        out = head + "/" + text(rng, PATH_CHARS, 0, 10)
    elif scheme.endswith("lib"):
        out = head + text(rng, PATH_CHARS, 0, 12)
    else:
        out = head + host(rng)
        if rng.random() < 0.8:
            out += "/" + text(rng, PATH_CHARS, 0, 10)
    if rng.random() < 0.7:
        out += "?" + query(rng)
    if rng.random() < 0.4:
        out += "#" + text(rng, FRAGMENT_CHARS, 0, 8)
    return out


def parts(u):
    """The parts of a Url, less what its text form is known not to carry: an empty transport or
    route is not written, a host with a port is written in brackets (so reads back as an IP), and
    an empty key with the None value writes nothing, and an infinite float is written "inf",
    which reads back as text."""
    params = [(k, typed(v)) for k, v in u.params.items() if k or v is not None]
    return (u.transport or None, u.route or None, u.scheme, u.hostname, u.port, u.path, params, u.fragment,
            u.isIp or u.port is not None)


def typed(v):
    # 0.0 == -0.0 and 1 == 1.0 == True: compare kinds as well as values.
    if isinstance(v, float) and math.isinf(v):
        v = repr(v)
    return (type(v).__name__, repr(v))


class RoundTripTest(unittest.TestCase):
    def test_text_form_parses_back_to_the_same_parts(self):
        rng = random.Random(SEED)
        parsed = 0
        for _ in range(CASES):
            t = url_text(rng)
            try:
                first = Url(t)
            except ValueError:
                continue  # a refused text has no parts to compare
            parsed += 1
            written = first.toString()
            with self.subTest(text=t, written=written):
                self.assertEqual(parts(Url(written)), parts(first))
        self.assertGreater(parsed, CASES // 2)  # the generator mostly makes valid URLs

    def test_set_url_agrees_with_the_constructor(self):
        rng = random.Random(SEED + 1)
        old = "t~r~s://[::9]:7/old?junk=1#frag"
        target = Url(old)
        for _ in range(1000):
            t = url_text(rng)
            try:
                expected = list(parts(Url(t)))
            except ValueError:
                continue
            if expected[3] is None:  # a host-less file URL keeps the target's host, port and isIp
                expected[3:5] = ["[::9]:7", 7]
                expected[8] = True
            with self.subTest(text=t):
                target.setUrl(old)
                target.setUrl(t)
                self.assertEqual(parts(target), tuple(expected))


if __name__ == "__main__":
    unittest.main()
