import datetime
import enum
import unittest

from _qzobjects import msgpack_decode, msgpack_encode

H = bytes.fromhex
UTC = datetime.timezone.utc


class IntE(enum.IntEnum):
    A = 7


class StrE(str, enum.Enum):
    A = "value"


class EncodeBytesTest(unittest.TestCase):
    CASES = [
        (None, "c0"), (True, "c3"), (False, "c2"),
        (0, "00"), (127, "7f"), (128, "cc80"), (255, "ccff"), (256, "cd0100"), (65535, "cdffff"),
        (65536, "ce00010000"), (2**32 - 1, "ceffffffff"), (2**32, "cf0000000100000000"),
        (2**63 - 1, "cf7fffffffffffffff"), (2**63, "cf8000000000000000"), (2**64 - 1, "cfffffffffffffffff"),
        (-1, "ff"), (-32, "e0"), (-33, "d0df"), (-128, "d080"), (-129, "d1ff7f"), (-32768, "d18000"),
        (-32769, "d2ffff7fff"), (-2**31, "d280000000"), (-2**31 - 1, "d3ffffffff7fffffff"),
        (-2**63, "d38000000000000000"),
        (2**64, "c70923010000000000000000"), (-2**63 - 1, "c70923ff7fffffffffffffff"),
        (-2**64, "c70923ff0000000000000000"), (2**127 - 1, "d8237f" + "ff" * 15), (2**127, "c711230080" + "00" * 15),
        (1.5, "cb3ff8000000000000"), (float("inf"), "cb7ff0000000000000"),
        ("", "a0"), ("a", "a161"), ("x" * 31, "bf" + "78" * 31), ("x" * 32, "d920" + "78" * 32),
        ("x" * 256, "da0100" + "78" * 256), ("é", "a2c3a9"),
        (b"", "c400"), (b"ab", "c4026162"), (bytearray(b"ab"), "c4026162"), (b"x" * 256, "c50100" + "78" * 256),
        ([], "90"), ((), "90"), ([1, 2], "920102"), ((1, 2), "920102"), ({}, "80"), ({1: "a"}, "8101a161"),
        (list(range(16)), "dc0010" + "".join("%02x" % i for i in range(16))),
        (IntE.A, "07"),
        (datetime.datetime(1970, 1, 1, tzinfo=UTC), "d6ff00000000"),
        (datetime.datetime(2024, 1, 1, tzinfo=UTC), "d6ff65920080"),
        (datetime.datetime(2024, 1, 1, microsecond=123456, tzinfo=UTC),
         "d7ff" + "%016x" % ((123456000 << 34) | 1704067200)),
        (datetime.datetime(1969, 12, 31, 23, 59, 59, 500000, tzinfo=UTC),
         "c70cff" + "%08x" % 500000000 + "ffffffffffffffff"),
        (datetime.datetime(2200, 1, 1, tzinfo=UTC), "d7ff" + "%016x" % 7258118400),
        (datetime.datetime(2600, 1, 1, tzinfo=UTC), "c70cff00000000" + "%016x" % 19880899200),
    ]

    def test_exact_bytes(self):
        for obj, hexed in self.CASES:
            with self.subTest(obj=obj):
                self.assertEqual(msgpack_encode(obj).hex(), hexed)

    def test_str_enum_uses_str_text(self):
        self.assertEqual(msgpack_encode(StrE.A), msgpack_encode(str(StrE.A)))

    def test_str_subclass_with_raising_str_is_placeholder(self):
        import sys

        class Bad(str):
            def __str__(self):
                raise RuntimeError("no")

        seen = []
        old = sys.unraisablehook
        sys.unraisablehook = lambda u: seen.append(u.exc_type)
        try:
            out = msgpack_encode(Bad("x"))
        finally:
            sys.unraisablehook = old
        self.assertEqual(out, msgpack_encode("<unprintable Bad object>"))
        self.assertEqual(seen, [RuntimeError])

    def test_nested_encoding_from_str_keeps_outer_bytes(self):
        class S(str):
            def __str__(self):
                msgpack_encode(["nested" * 50, {"k": list(range(100))}])
                return "x"

        self.assertEqual(msgpack_encode([S("a"), "tail" * 40]), msgpack_encode(["x", "tail" * 40]))

    def test_lone_surrogates(self):
        self.assertEqual(msgpack_encode("\ud800"), msgpack_encode("\ufffd" * 3))

    def test_duplicate_converted_keys_kept(self):
        class S(str):
            def __str__(self):
                return "a"

        self.assertEqual(msgpack_encode({"a": 1, S("b"): 2}).hex(), "82a16101a16102")

    def test_naive_datetime_uses_local_time(self):
        naive = datetime.datetime(2024, 5, 6, 7, 8, 9)
        self.assertEqual(msgpack_encode(naive), msgpack_encode(naive.astimezone(UTC)))


class EncodeErrorsTest(unittest.TestCase):
    def test_unsupported_types(self):
        for obj, name in ((datetime.date(2024, 1, 1), "date"), (set(), "set"), (memoryview(b""), "memoryview"),
                          (object(), "object"), (1j, "complex")):
            with self.subTest(name=name):
                with self.assertRaises(TypeError) as cm:
                    msgpack_encode(obj)
                self.assertEqual(str(cm.exception), "unsupported type for QZ serialization: " + name)
                self.assertFalse(hasattr(cm.exception, "__notes__"))

    def nested(self, levels, inner):
        obj = inner
        for _ in range(levels):
            obj = [obj]
        return obj

    def test_depth_limits(self):
        self.assertEqual(msgpack_encode(self.nested(512, 1))[:1], b"\x91")
        with self.assertRaises(ValueError) as cm:
            msgpack_encode(self.nested(513, 1))
        self.assertEqual(str(cm.exception), "recursion limit exceeded")
        # The innermost empty list sits at depth 512: the converter takes it, the encoder refuses.
        with self.assertRaises(ValueError) as cm:
            msgpack_encode(self.nested(512, []))
        self.assertEqual(str(cm.exception), "msgpack recursion limit exceeded")
        with self.assertRaises(ValueError) as cm:
            msgpack_encode(self.nested(513, []))
        self.assertEqual(str(cm.exception), "recursion limit exceeded")

    def test_python_errors_pass_through(self):
        class BadDT(datetime.datetime):
            def timestamp(self):
                raise KeyError("boom")

        with self.assertRaises(KeyError):
            msgpack_encode(BadDT(2024, 1, 1))

    def test_dict_changed_during_conversion_is_a_fault(self):
        d = {}

        class Evil(str):
            def __str__(self):
                d["new"] = 1
                return "evil"

        d[Evil("k")] = 1
        with self.assertRaises(BaseException) as cm:
            msgpack_encode(d)
        self.assertEqual(type(cm.exception).__name__, "PanicException")
        self.assertEqual(str(cm.exception), "dictionary changed size during iteration")

    def test_list_shrinking_during_conversion(self):
        lst = []

        class Evil(str):
            def __str__(self):
                lst.clear()
                return "e"

        lst.extend([Evil("a"), 1, 2])
        self.assertEqual(msgpack_encode(lst).hex(), "91a165")


class EncodeWhilePythonCodeRunsTest(unittest.TestCase):
    """Python code run by a conversion (a str subclass's __str__) may drop the containers
    being walked, or make new objects where dropped ones were: the walk must go on with
    what it started from and never read a freed object."""

    def evil(self, action):
        class Evil(str):
            def __str__(self):
                action()
                return "e"
        return Evil("a")

    def test_containers_dropped_by_their_parent_are_finished(self):
        doc = {"a": None}
        inner = {"b": [self.evil(lambda: doc.__setitem__("a", None)), "tail" * 30, list(range(40))]}
        doc["a"] = inner
        del inner  # the top dict holds the only reference
        expected = msgpack_encode({"a": {"b": ["e", "tail" * 30, list(range(40))]}})
        self.assertEqual(msgpack_encode(doc), expected)

        rows = [[self.evil(lambda: rows.__setitem__(0, None)), ("t" * 40, [1.5] * 20)]]
        self.assertEqual(msgpack_encode(rows), msgpack_encode([["e", ["t" * 40, [1.5] * 20]]]))

    def test_value_replaced_while_its_key_converts_is_the_old_value(self):
        d = {}
        key = self.evil(lambda: d.__setitem__(key, 0))
        d[key] = ["v" * 50, list(range(20))]
        self.assertEqual(msgpack_encode(d), msgpack_encode({"e": ["v" * 50, list(range(20))]}))

    def test_keys_made_by_python_code_are_read_afresh(self):
        # The first row's key dies and a new key of the same size is made, where the
        # allocator likes to put it: at the dead key's address.
        rows = [{"".join(["key-", "A"]): 1}, {}, [], {}]

        def swap():
            rows[0] = None
            rows[2] = {"".join(["key-", "B"]): 2}
        rows[1] = {"x": self.evil(swap)}
        rows[3] = rows[2]
        self.assertEqual(msgpack_encode(rows), msgpack_encode([{"key-A": 1}, {"x": "e"}, {"key-B": 2}, []]))

    def test_keys_freed_with_a_held_value_are_forgotten(self):
        # The value outlives its dict entry only through the encoder's hold; letting it go
        # frees the keys inside it, and a finalizer makes a new key where one of them was.
        later = {}

        class Finalized(str):
            def __del__(self):
                later["".join(["k-", "B"])] = 2

        d = {}
        key = (self.evil(lambda: d.__setitem__(key, 0)),)
        d[key] = [Finalized("x"), {"".join(["k-", "A"]): 1}]
        expected = msgpack_encode([{("e",): ["x", {"k-A": 1}]}, {"k-B": 2}])
        self.assertEqual(msgpack_encode([d, later]), expected)

    def test_keys_made_and_freed_between_calls(self):
        # Encoded keys are kept across calls: a key freed after one call and a new key made
        # at its address for the next must still be read afresh.
        for i in range(3000):
            key = "".join(["k", str(i % 700), "-" * (i % 3)])
            doc = {key: [{key: i}, {"".join([key, "!"]): None}]}
            self.assertEqual(msgpack_decode(msgpack_encode(doc)), doc)
            del key, doc


if __name__ == "__main__":
    unittest.main()
