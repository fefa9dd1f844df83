"""Typed layouts (extension codes 31 to 34) read back through msgpack_decode."""
import struct
import unittest

from _qzobjects import msgpack_decode, msgpack_encode, num_array, typed_map, u256, var_array

H = bytes.fromhex


def ext(code, payload):
    """One MessagePack ext8 value: C7, length, code, payload."""
    assert len(payload) < 256
    return bytes([0xC7, len(payload), code]) + payload


def roundtrip(tv):
    return msgpack_decode(msgpack_encode(tv))


class NumArrayReadbackTest(unittest.TestCase):
    CASES = [
        ("u8", [0, 255]), ("i8", [-128, 127, 1, -1]), ("u16", [0, 65535]), ("i16", [-32768, 32767]),
        ("u32", [0, 2**32 - 1]), ("i32", [-2**31, 2**31 - 1]), ("u64", [0, 2**64 - 1]), ("i64", [-2**63, 2**63 - 1]),
        ("f32", [0.5, -2.0, float("inf")]), ("f64", [1.1, -0.0, 1e300]), ("bool", [True, False]),
        ("u256", [bytes(range(32)), b"\xff" * 32]), ("u8", []),
    ]

    def test_round_trip_keeps_values_and_types(self):
        for dtype, values in self.CASES:
            with self.subTest(dtype=dtype):
                back = roundtrip(num_array(values, dtype))
                self.assertEqual(back, values)
                self.assertEqual([type(v) for v in back], [type(v) for v in values])

    def test_single_precision_widens_exactly(self):
        self.assertEqual(roundtrip(num_array([1.1], "f32")), [1.100000023841858])
        self.assertEqual(roundtrip(num_array([1.1], "f32"))[0], struct.unpack("<f", struct.pack("<f", 1.1))[0])

    def test_any_nonzero_bool_byte_is_true(self):
        self.assertEqual(msgpack_decode(ext(31, H("0a0200ff01"))), [True, False, True, True])

    def test_small_payloads_travel_as_fixext(self):
        self.assertEqual(msgpack_encode(num_array([-1], "i8")), H("d51f01ff"))
        self.assertEqual(msgpack_decode(H("d51f01ff")), [-1])
        self.assertEqual(msgpack_decode(H("d41f00")), [])


class VarArrayReadbackTest(unittest.TestCase):
    def test_round_trip(self):
        cases = [
            (["a", "bc", "", "é", "\U0001f600"], "str"),
            ([b"", b"x", b"\x00\xff", b"y" * 300], "bin"),
            ([], "str"),
            ([], "bin"),
        ]
        for items, kind in cases:
            for layout in ("seq", "dir"):
                with self.subTest(kind=kind, layout=layout, n=len(items)):
                    self.assertEqual(roundtrip(var_array(items, kind, layout)), items)

    def test_many_items_read_in_order(self):
        items = ["item%d" % i for i in range(100000)]
        for layout in ("seq", "dir"):
            with self.subTest(layout=layout):
                self.assertEqual(roundtrip(var_array(items, "str", layout)), items)

    def test_over_long_counts_and_lengths_are_read(self):
        self.assertEqual(msgpack_decode(ext(32, H("01" "4002" "01" "41" "4001" "42"))), [b"A", b"B"])
        self.assertEqual(msgpack_decode(ext(33, H("00" "4002" "00" "4001" "4142"))), ["A", "B"])

    def test_directory_ignores_bytes_before_first_offset(self):
        self.assertEqual(msgpack_decode(ext(33, H("01" "02" "02" "03" "ffff" "41" "42"))), [b"A", b"B"])


class TypedMapReadbackTest(unittest.TestCase):
    def test_round_trip(self):
        cases = [
            ([1, 2], "u8", ["x", "yz"], "str"),
            (["a", "é"], "str", [b"", b"\x01"], "bin"),
            ([b"k"], "bin", [True], "bool"),
            ([-1, 2**40], "i64", [0.5, -0.25], "f64"),
            ([bytes(32)], "u256", [2**64 - 1], "u64"),
            ([], "u16", [], "str"),
        ]
        for keys, key_dtype, vals, val_dtype in cases:
            with self.subTest(key_dtype=key_dtype, val_dtype=val_dtype):
                back = roundtrip(typed_map(keys, key_dtype, vals, val_dtype))
                self.assertEqual(back, dict(zip(keys, vals)))

    def test_later_duplicate_key_wins_whatever_the_sorted_byte(self):
        self.assertEqual(roundtrip(typed_map([1, 1], "u8", ["a", "b"], "str")), {1: "b"})
        self.assertEqual(roundtrip(typed_map([2, 1], "u8", [0, 0], "u8", sorted=False)), {2: 0, 1: 0})
        self.assertEqual(msgpack_decode(ext(34, H("0000" "07" "01" "01" "05" "06"))), {5: 6})


class DamagedPayloadTest(unittest.TestCase):
    CASES = [
        (31, "", "typed wire error: Truncated"),
        (31, "0c", 'typed wire error: Invalid("numarray tag")'),
        (31, "09" + "00" * 7, 'typed wire error: Invalid("numarray block length")'),
        (31, "0b" + "00" * 31, 'typed wire error: Invalid("numarray block length")'),
        (32, "", "typed wire error: Truncated"),
        (32, "01", "typed wire error: Truncated"),
        (32, "0140", "typed wire error: Truncated"),
        (32, "0200", 'typed wire error: Invalid("vararray tag")'),
        (33, "010300", 'typed wire error: Invalid("vararray count exceeds payload")'),
        (33, "010201004142", 'typed wire error: Invalid("vararray offset")'),
        (33, "01020005", 'typed wire error: Invalid("vararray offset")'),
        (33, "010140", "typed wire error: Truncated"),
        (32, "01010541", 'typed wire error: "var_array bin"'),
        (32, "00010541", 'typed wire error: "var_array str"'),
        (32, "0002014105", 'typed wire error: "var_array str"'),
        (32, "000101ff", 'typed wire error: "var_array str"'),
        (32, "000103eda080", 'typed wire error: "var_array str"'),
        (33, "000100c328", 'typed wire error: "var_array str"'),
        (34, "000001", "typed wire error: Truncated"),
        (34, "00000140", "typed wire error: Truncated"),
        (34, "0000010105", "typed wire error: Truncated"),
        (34, "0000010500", 'typed wire error: Invalid("typedmap count exceeds payload")'),
        (34, "0e0001000000", 'typed wire error: Invalid("typedmap tag")'),
        (34, "000e01000000", 'typed wire error: Invalid("typedmap tag")'),
        (34, "0202010204010002000100" "02", 'typed wire error: Invalid("typedmap num region length")'),
        (34, "0c0001010140" "07", "typed wire error: Truncated"),
        (34, "0c000101010507", 'typed wire error: Invalid("typedmap offset")'),
        (34, "0c0001020401000061", 'typed wire error: Invalid("typedmap offset")'),
        (34, "0c00010102" "00ff" "07", 'typed wire error: "typedmap str not utf8"'),
        (34, "000c0101" "01" "07" "00ff", 'typed wire error: "typedmap str not utf8"'),
    ]

    def test_each_damage_has_its_message(self):
        for code, hexed, message in self.CASES:
            with self.subTest(code=code, payload=hexed):
                with self.assertRaises(ValueError) as cm:
                    msgpack_decode(ext(code, H(hexed)))
                self.assertIs(type(cm.exception), ValueError)
                self.assertEqual(str(cm.exception), message)

    def test_damage_inside_containers_fails_the_whole_decode(self):
        bad = ext(31, H("0c"))
        for doc in (b"\x92\x01" + bad, b"\x81\xa1k" + bad):
            with self.subTest(doc=doc):
                with self.assertRaises(ValueError):
                    msgpack_decode(doc)

    def test_other_codes_are_left_alone(self):
        with self.assertRaises(NotImplementedError):
            msgpack_decode(ext(5, b"x"))
        self.assertEqual(msgpack_decode(msgpack_encode(u256(bytes(range(32))))), bytes(range(32)))


if __name__ == "__main__":
    unittest.main()
