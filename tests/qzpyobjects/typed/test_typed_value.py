"""TypedValue as a Python object, and its place inside encoded payloads."""
import threading
import unittest

import _qzobjects
from _qzobjects import TypedValue, msgpack_decode, msgpack_encode, num_array, typed_map, u256, var_array

H = bytes.fromhex


class TypedValueClassTest(unittest.TestCase):
    def test_cannot_be_constructed_or_subclassed(self):
        with self.assertRaises(TypeError):
            TypedValue()
        with self.assertRaises(TypeError):
            TypedValue.__new__(TypedValue)
        with self.assertRaises(TypeError):
            type("Sub", (TypedValue,), {})

    def test_module_and_doc(self):
        self.assertEqual(TypedValue.__module__, "qzpyobjects._qzobjects")
        self.assertEqual(TypedValue.__name__, "TypedValue")
        self.assertIsNone(TypedValue.__text_signature__)
        self.assertTrue(TypedValue.__doc__)

    def test_is_immutable(self):
        tv = num_array([1], "u8")
        with self.assertRaises(AttributeError):
            tv.value = 1
        self.assertFalse(hasattr(tv, "__dict__"))

    def test_equality_and_hash_by_identity(self):
        a, b = num_array([1], "u8"), num_array([1], "u8")
        self.assertEqual(a, a)
        self.assertNotEqual(a, b)
        self.assertEqual(hash(a), hash(a))
        self.assertEqual(len({a, b}), 2)
        with self.assertRaises(TypeError):
            a < b

    def test_repr_names_the_kind(self):
        cases = [
            (num_array([], "f64"), "<TypedValue num_array>"),
            (var_array([], "bin"), "<TypedValue var_array/seq>"),
            (var_array([], "bin", "dir"), "<TypedValue var_array/dir>"),
            (typed_map([], "u8", [], "u8"), "<TypedValue typed_map>"),
            (u256(bytes(32)), "<TypedValue u256>"),
        ]
        for tv, text in cases:
            with self.subTest(text=text):
                self.assertIs(type(tv), TypedValue)
                self.assertEqual(repr(tv), text)
                self.assertEqual(str(tv), text)

    def test_function_signatures(self):
        self.assertEqual(_qzobjects.num_array.__text_signature__, "(data, dtype)")
        self.assertEqual(_qzobjects.var_array.__text_signature__, '(items, kind, layout="seq")')
        self.assertEqual(_qzobjects.typed_map.__text_signature__,
                         "(keys, key_dtype, vals, val_dtype, sorted=True)")
        self.assertEqual(_qzobjects.u256.__text_signature__, "(value)")
        names = _qzobjects.__all__
        start = names.index("TypedValue")
        self.assertEqual(names[start:start + 5], ["TypedValue", "num_array", "var_array", "typed_map", "u256"])
        self.assertEqual(names.index("msgpack_encode") + 1, start)


class EmbeddingTest(unittest.TestCase):
    NUM = num_array([1, 2], "u16")
    NUM_BYTES = H("c7051f0201000200")
    U256 = u256(bytes(range(32)))
    U256_BYTES = H("c72024") + bytes(range(32))

    def test_embedded_unchanged_in_lists_tuples_and_dicts(self):
        cases = [
            (self.NUM, self.NUM_BYTES),
            ([self.NUM, 1], H("92") + self.NUM_BYTES + H("01")),
            ((self.NUM,), H("91") + self.NUM_BYTES),
            ({"k": self.U256}, H("81a16b") + self.U256_BYTES),
            ({"a": [self.NUM, {"b": self.U256}]}, H("81a161") + H("92") + self.NUM_BYTES + H("81a162") + self.U256_BYTES),
        ]
        for obj, expected in cases:
            with self.subTest(expected=expected.hex()):
                self.assertEqual(msgpack_encode(obj), expected)

    def test_same_value_embedded_many_times(self):
        tv = var_array(["a", "bc"], "str", "dir")
        one = msgpack_encode(tv)
        self.assertEqual(msgpack_encode([tv] * 3), H("93") + one * 3)
        self.assertEqual(msgpack_decode(msgpack_encode({"x": tv, "y": [tv]})), {"x": ["a", "bc"], "y": [["a", "bc"]]})

    def test_typed_value_as_map_key_reads_back_when_hashable(self):
        # A u256 key comes back as bytes, which Python can hash.
        self.assertEqual(msgpack_decode(msgpack_encode({self.U256: 1})), {bytes(range(32)): 1})

    def test_deeply_nested_typed_value(self):
        obj = self.NUM
        for _ in range(500):
            obj = [obj]
        back = msgpack_decode(msgpack_encode(obj))
        for _ in range(500):
            back = back[0]
        self.assertEqual(back, [1, 2])

    def test_shared_between_threads(self):
        tv = typed_map(list(range(100)), "u32", ["v%d" % i for i in range(100)], "str")
        expected = msgpack_encode(tv)
        results = []

        def work():
            results.append(all(msgpack_encode([tv]) == H("91") + expected for _ in range(200)))

        threads = [threading.Thread(target=work) for _ in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(results, [True] * 4)


if __name__ == "__main__":
    unittest.main()
