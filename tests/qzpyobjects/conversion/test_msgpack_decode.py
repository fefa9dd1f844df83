import datetime
import unittest

from _qzobjects import msgpack_decode, msgpack_encode

H = bytes.fromhex
UTC = datetime.timezone.utc


class DecodeTest(unittest.TestCase):
    CASES = [
        ("c0", None), ("c3", True), ("c2", False), ("7f", 127), ("ccff", 255), ("e0", -32),
        ("cf8000000000000000", 2**63), ("cf7fffffffffffffff", 2**63 - 1), ("d3ffffffffffffffff", -1),
        ("ca3fc00000", 1.5), ("cb3ff8000000000000", 1.5),
        ("a161", "a"), ("c401ff", b"\xff"), ("90", []), ("80", {}),
        ("82a16101a16102", {"a": 2}), ("8100c0", {0: None}), ("81c0c0", {None: None}),
        ("d423ff", -1), ("c70923010000000000000000", 2**64), ("c70023", 0),
        ("c72024" + "11" * 32, b"\x11" * 32), ("d425c0", None), ("d42590", []),
        ("d411ab", b"\xab"), ("c7001d", b""),
        ("d6ff00000000", datetime.datetime(1970, 1, 1, tzinfo=UTC)),
        ("d7ff" + "%016x" % ((500000000 << 34) | 1), datetime.datetime(1970, 1, 1, 0, 0, 1, 500000, tzinfo=UTC)),
    ]

    def test_values(self):
        for hexed, expected in self.CASES:
            with self.subTest(hexed=hexed):
                got = msgpack_decode(H(hexed))
                self.assertEqual(got, expected)
                self.assertIs(type(got), type(expected))

    def test_raw_str(self):
        self.assertEqual(msgpack_decode(b"\xa1a", raw_str=True), b"a")
        self.assertEqual(msgpack_decode(b"\xa1a", raw_str=False), "a")
        self.assertEqual(msgpack_decode(b"\xa1\xff", True), b"\xff")
        self.assertEqual(msgpack_decode(b"\xc4\x01a", raw_str=True), b"a")
        with self.assertRaises(TypeError) as cm:
            msgpack_decode(b"\xa1a", raw_str=None)
        self.assertEqual(str(cm.exception), "'None' is not an instance of 'bool'")
        self.assertEqual(cm.exception.__notes__, ["while processing 'raw_str'"])

    def test_decoder_errors(self):
        cases = [
            (b"", "truncated msgpack data"), (b"\x90\x90", "extra bytes after msgpack value"),
            (b"\xc1", "reserved msgpack marker 0xc1"), (b"\xa1\xff", "invalid utf-8 in msgpack str"),
            (H("d5ff0000"), "invalid msgpack timestamp payload"), (H("d48000"), "msgpack ext code must be 0..=127"),
            (H("c71f24") + b"\x00" * 31, "invalid value for msgpack encoding"),
            (H("dcffff") + b"\xc0\xc0", "truncated msgpack data"),
            (b"\x91" * 1025 + b"\xc0", "msgpack recursion limit exceeded"),
            # A count the input cannot hold still reports the first error met, not truncation.
            (H("dcffff01c1"), "reserved msgpack marker 0xc1"), (H("dc000301a1ff"), "invalid utf-8 in msgpack str"),
            # The decoder's errors come before conversion's, wherever they are in the document:
            # an unhashable key or an extension without a Python form earlier does not win.
            (H("92819001c1"), "reserved msgpack marker 0xc1"), (H("92d40500a1ff"), "invalid utf-8 in msgpack str"),
            (H("819001c0"), "extra bytes after msgpack value"),
            (H("92d405ab") + b"\x91" * 1024 + b"\xc0", "msgpack recursion limit exceeded"),
        ]
        for data, message in cases:
            with self.subTest(message=message, data=data[:8]):
                with self.assertRaises(ValueError) as cm:
                    msgpack_decode(data)
                self.assertEqual(str(cm.exception), message)

    def test_deep_nesting_within_limit(self):
        self.assertEqual(len(repr(msgpack_decode(b"\x91" * 1024 + b"\x90"))), 2 * 1025)

    def test_data_must_be_bytes(self):
        for data, name in ((bytearray(b"\x90"), "bytearray"), (memoryview(b"\x90"), "memoryview"), ("x", "str")):
            with self.subTest(name=name):
                with self.assertRaises(TypeError) as cm:
                    msgpack_decode(data)
                self.assertEqual(str(cm.exception), "'%s' object is not an instance of 'bytes'" % name)
                self.assertEqual(cm.exception.__notes__, ["while processing 'data'"])

    def test_bytes_subclass_accepted(self):
        class B(bytes):
            pass

        self.assertEqual(msgpack_decode(B(b"\x01")), 1)

    def test_unhashable_key(self):
        with self.assertRaises(TypeError):
            msgpack_decode(b"\x81\x90\x01")

    def test_ext_without_python_form(self):
        for data in (H("d405ab"), H("d41cab"), H("c70005")):
            with self.subTest(data=data):
                with self.assertRaises(NotImplementedError) as cm:
                    msgpack_decode(data)
                self.assertEqual(str(cm.exception), "msgpack ExtType payload not yet supported by qzpyobjects")

    def test_timestamp_out_of_datetime_range(self):
        with self.assertRaises((ValueError, OverflowError, OSError)):
            msgpack_decode(H("c70cff00000000") + (2**62).to_bytes(8, "big"))


class SharedTextsTest(unittest.TestCase):
    """Short texts are reused across calls: only their exact bytes may find one."""

    def test_texts_differing_in_one_byte_stay_apart(self):
        # Every length around the cached sizes, each text a copy of one base with one byte
        # changed, so a comparison that misses any position gives a wrong text back.
        texts = []
        for n in range(0, 41):
            base = "k" * n
            texts.append(base)
            texts += [base[:i] + "q" + base[i + 1:] for i in range(n)]
        texts.append("ключ")
        doc = [{t: t} for t in texts] + [texts]
        for _ in range(3):
            self.assertEqual(msgpack_decode(msgpack_encode(doc)), doc)

    def test_keys_reused_across_calls_are_equal_texts(self):
        first = msgpack_decode(msgpack_encode({"name": 1, "x" * 30: 2}))
        second = msgpack_decode(msgpack_encode({"name": 3, "x" * 30: 4}))
        self.assertEqual(list(first), list(second))
        self.assertEqual([type(k) for k in second], [str, str])

    def test_subinterpreter_decodes_alone(self):
        # The texts of one interpreter must never reach another. In a fresh process a
        # subinterpreter decodes first and goes away; the main interpreter then decodes,
        # and a second subinterpreter decodes beside it.
        import os
        import subprocess
        import sys
        import _qzobjects

        here = os.path.dirname(_qzobjects.__file__)
        child = f"""
import sys
sys.path.insert(0, {here!r})
try:
    import _interpreters as interpreters
    make = lambda: interpreters.create("legacy")
except ImportError:
    import _xxsubinterpreters as interpreters
    make = lambda: interpreters.create(isolated=False)
code = (f"import sys; sys.path.insert(0, {here!r})\\n"
        "import _qzobjects as qz\\n"
        "doc = {{'alpha': ['beta', 'gamma'], 'delta': {{'alpha': None}}}}\\n"
        "for _ in range(3):\\n"
        "    assert qz.msgpack_decode(qz.msgpack_encode(doc)) == doc\\n")
first = make()
assert interpreters.run_string(first, code) is None
interpreters.destroy(first)
exec(code)
second = make()
assert interpreters.run_string(second, code) is None
interpreters.destroy(second)
exec(code)
print("ok")
"""
        done = subprocess.run([sys.executable, "-c", child], capture_output=True, text=True, timeout=120)
        self.assertEqual((done.returncode, done.stdout.strip()), (0, "ok"), done.stderr)


class RoundTripTest(unittest.TestCase):
    def test_random_values_survive(self):
        import random

        rng = random.Random(1234)

        def scalar():
            kind = rng.randrange(8)
            if kind == 0:
                return None
            if kind == 1:
                return rng.random() < 0.5
            if kind == 2:
                bits = rng.choice([6, 8, 16, 32, 63, 64, 65, 200])
                return rng.randrange(-2**bits, 2**bits)
            if kind == 3:
                return rng.uniform(-1e300, 1e300)
            if kind == 4:
                return "".join(chr(rng.choice([rng.randrange(32, 127), rng.randrange(0x80, 0xD7FF),
                                               rng.randrange(0x10000, 0x10FFFF)])) for _ in range(rng.randrange(40)))
            if kind == 5:
                return rng.randbytes(rng.randrange(300))
            if kind == 6:
                return datetime.datetime.fromtimestamp(rng.randrange(-2**33, 2**33) + rng.randrange(10**6) / 1e6, UTC)
            return rng.randrange(2**64)

        def value(depth):
            if depth > 4 or rng.random() < 0.4:
                return scalar()
            if rng.random() < 0.5:
                return [value(depth + 1) for _ in range(rng.randrange(6))]
            keys = [scalar() for _ in range(rng.randrange(6))]
            return {k: value(depth + 1) for k in keys if not isinstance(k, (bytearray,))}

        for i in range(3000):
            v = value(0)
            with self.subTest(i=i):
                self.assertEqual(msgpack_decode(msgpack_encode(v)), v)

    def test_tuples_and_bytearrays_normalise(self):
        self.assertEqual(msgpack_decode(msgpack_encode((1, bytearray(b"a")))), [1, b"a"])


if __name__ == "__main__":
    unittest.main()
