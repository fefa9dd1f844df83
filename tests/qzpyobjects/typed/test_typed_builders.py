"""num_array, var_array, typed_map and u256: the exact payloads they build and every refusal."""
import struct
import unittest

from _qzobjects import msgpack_encode, num_array, typed_map, u256, var_array

H = bytes.fromhex


def ext_of(tv):
    """(extension code, payload) of a TypedValue, read back from its MessagePack form."""
    raw = msgpack_encode(tv)
    fixed = {0xD4: 1, 0xD5: 2, 0xD6: 4, 0xD7: 8, 0xD8: 16}
    if raw[0] in fixed:
        return raw[1], raw[2:]
    width = {0xC7: 1, 0xC8: 2, 0xC9: 4}[raw[0]]
    length = int.from_bytes(raw[1:1 + width], "big")
    payload = raw[2 + width:]
    assert len(payload) == length
    return raw[1 + width], payload


class Idx:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class Flt:
    def __float__(self):
        return 2.5


class ErrorCase(unittest.TestCase):
    def assertRaisesExactly(self, call, exc_type, message=None, notes=None):
        with self.assertRaises(exc_type) as cm:
            call()
        self.assertIs(type(cm.exception), exc_type)
        if message is not None:
            self.assertEqual(str(cm.exception), message)
        self.assertEqual(getattr(cm.exception, "__notes__", None), notes)
        return cm.exception


class NumArrayTest(ErrorCase):
    CASES = [
        ("u8", [], "00"),
        ("u8", [0, 255], "0000ff"),
        ("i8", [-128, 127, -1], "01807fff"),
        ("u16", [1, 2], "0201000200"),
        ("i16", [-2, 32767], "03feffff7f"),
        ("u32", [2**32 - 1, 1], "04ffffffff01000000"),
        ("i32", [-2**31, 2**31 - 1], "0500000080ffffff7f"),
        ("u64", [2**64 - 1], "06" + "ff" * 8),
        ("i64", [-2**63, -1], "07" + "00" * 7 + "80" + "ff" * 8),
        ("f32", [1.0, -2.0], "080000803f000000c0"),
        ("f64", [1.5], "09000000000000f83f"),
        ("bool", [True, False, True], "0a010001"),
        ("u256", [bytes(range(32)), [255] * 32], "0b" + bytes(range(32)).hex() + "ff" * 32),
        ("u8", [Idx(7), True], "000701"),
        ("u64", [Idx(2**64 - 1)], "06" + "ff" * 8),
        ("f64", [1, Flt()], "09000000000000f03f0000000000000440"),
    ]

    def test_payloads(self):
        for dtype, data, hexed in self.CASES:
            with self.subTest(dtype=dtype, data=data):
                tv = num_array(data, dtype)
                self.assertEqual(ext_of(tv), (31, H(hexed)))
                self.assertEqual(repr(tv), "<TypedValue num_array>")

    def test_f32_rounds_to_single_precision(self):
        cases = [
            (1.1, struct.pack("<f", 1.1)),
            (1e-50, H("00000000")),
            (3.5e38, H("0000807f")),  # above the largest single: infinity
            (-1e300, H("000080ff")),
            (float("inf"), H("0000807f")),
        ]
        for value, element in cases:
            with self.subTest(value=value):
                self.assertEqual(ext_of(num_array([value], "f32"))[1], b"\x08" + element)

    def test_keywords_and_list_subclass(self):
        class L(list):
            pass

        self.assertEqual(ext_of(num_array(dtype="u8", data=L([1]))), (31, H("0001")))

    def test_refusals(self):
        cases = [
            (lambda: num_array([256], "u8"), OverflowError, "out of range integral type conversion attempted", None),
            (lambda: num_array([1, 2, 70000], "i16"), OverflowError,
             "out of range integral type conversion attempted", None),
            (lambda: num_array([2**32], "u32"), OverflowError, "out of range integral type conversion attempted", None),
            (lambda: num_array([-1], "u8"), OverflowError, None, None),
            (lambda: num_array([2**31], "i32"), OverflowError, None, None),
            (lambda: num_array([2**64], "u64"), OverflowError, None, None),
            (lambda: num_array([2**63], "i64"), OverflowError, None, None),
            (lambda: num_array(["1"], "i64"), TypeError, None, None),
            (lambda: num_array([1.5], "u8"), TypeError, None, None),
            (lambda: num_array(["x"], "f64"), TypeError, None, None),
            (lambda: num_array([True, 1], "bool"), TypeError, "'int' object is not an instance of 'bool'", None),
            (lambda: num_array([None], "bool"), TypeError, "'None' is not an instance of 'bool'", None),
            (lambda: num_array([1], "U8"), ValueError,
             "num_array: unknown dtype 'U8' (expected u8..i64/f32/f64/bool/u256)", None),
            (lambda: num_array(["not converted"], "str"), ValueError,
             "num_array: unknown dtype 'str' (expected u8..i64/f32/f64/bool/u256)", None),
            (lambda: num_array([1], "bin"), ValueError,
             "num_array: unknown dtype 'bin' (expected u8..i64/f32/f64/bool/u256)", None),
            (lambda: num_array([bytes(31)], "u256"), ValueError, "u256 must be exactly 32 bytes, got 31", None),
            (lambda: num_array([7], "u256"), ValueError, "u256 expects bytes/bytearray/list[int] of length 32", None),
            (lambda: num_array((1, 2), "u8"), TypeError, "'tuple' object is not an instance of 'list'",
             ["while processing 'data'"]),
            (lambda: num_array(None, "u8"), TypeError, "'None' is not an instance of 'list'",
             ["while processing 'data'"]),
            (lambda: num_array([1], b"u8"), TypeError, "'bytes' object is not an instance of 'str'",
             ["while processing 'dtype'"]),
            (lambda: num_array([1]), TypeError, "num_array() missing 1 required positional argument: 'dtype'", None),
            (lambda: num_array([1], "u8", 3), TypeError,
             "num_array() takes 2 positional arguments but 3 were given", None),
            (lambda: num_array([1], dtype="u8", kind="x"), TypeError,
             "num_array() got an unexpected keyword argument 'kind'", None),
        ]
        for call, exc_type, message, notes in cases:
            with self.subTest(exc=exc_type, message=message):
                self.assertRaisesExactly(call, exc_type, message, notes)

    def test_list_read_by_index_up_to_current_length(self):
        data = []

        class Shrink:
            def __index__(self):
                del data[1:]
                return 9

        data.extend([1, Shrink(), 3, 4])
        self.assertEqual(ext_of(num_array(data, "u8"))[1], H("000109"))

        class Grow:
            def __index__(self):
                data.append(5)
                return 8

        data[:] = [Grow(), 2]
        self.assertEqual(ext_of(num_array(data, "u8"))[1], H("000802"))

    def test_item_that_removes_itself_stays_alive(self):
        data = []

        class Vanish:
            def __index__(self):
                data.clear()
                return 6

        data.append(Vanish())
        self.assertEqual(ext_of(num_array(data, "u16"))[1], H("020600"))


class VarArrayTest(ErrorCase):
    CASES = [
        (["a", "bc"], "str", "seq", 32, "0002016102626" "3"),
        (["a", "bc"], "str", "dir", 33, "00020001616263"),
        ([], "str", "seq", 32, "0000"),
        ([], "bin", "dir", 33, "0100"),
        (["", "é"], "str", "seq", 32, "00020002c3a9"),
        (["", "é"], "str", "dir", 33, "00020000c3a9"),
        ([b"x", bytearray(b"yz"), [1, 2], (3,)], "bin", "seq", 32, "0104017802797a0201020103"),
        ([b"x", bytearray(b"yz"), [1, 2], (3,)], "bin", "dir", 33, "0104000103057879" "7a010203"),
        ([b"\x00" * 64], "bin", "seq", 32, "01014040" + "00" * 64),
    ]

    def test_payloads(self):
        for items, kind, layout, code, hexed in self.CASES:
            with self.subTest(items=items, kind=kind, layout=layout):
                tv = var_array(items, kind, layout)
                self.assertEqual(ext_of(tv), (code, H(hexed)))
                self.assertEqual(repr(tv), "<TypedValue var_array/%s>" % layout)

    def test_default_layout_is_seq_and_str_subclass_accepted(self):
        class S(str):
            pass

        self.assertEqual(ext_of(var_array([S("a")], "str")), (32, H("00010161")))
        self.assertEqual(ext_of(var_array(items=["a"], kind="str", layout="dir")), (33, H("00010061")))

    def test_refusals(self):
        cases = [
            (lambda: var_array([b"x"], "str"), TypeError, "'bytes' object is not an instance of 'str'", None),
            (lambda: var_array(["x"], "bin"), TypeError, "Can't extract `str` to `Vec`", None),
            (lambda: var_array([object()], "bin"), TypeError, "'object' object is not an instance of 'Sequence'",
             None),
            (lambda: var_array([[256]], "bin"), OverflowError, None, None),
            (lambda: var_array(["\ud800"], "str"), UnicodeEncodeError, None, None),
            (lambda: var_array([object()], "txt"), ValueError, "var_array: unknown kind 'txt' (expected str|bin)",
             None),
            (lambda: var_array(["x"], "Str"), ValueError, "var_array: unknown kind 'Str' (expected str|bin)", None),
            (lambda: var_array([1], "str", "zzz"), TypeError, "'int' object is not an instance of 'str'", None),
            (lambda: var_array(["a"], "str", "zzz"), ValueError,
             "var_array: unknown layout 'zzz' (expected seq|dir)", None),
            (lambda: var_array(["a"], "str", "DIR"), ValueError,
             "var_array: unknown layout 'DIR' (expected seq|dir)", None),
            (lambda: var_array("ab", "str"), TypeError, "'str' object is not an instance of 'list'",
             ["while processing 'items'"]),
            (lambda: var_array(["a"], None), TypeError, "'None' is not an instance of 'str'",
             ["while processing 'kind'"]),
            (lambda: var_array(["a"], "str", layout=None), TypeError, "'None' is not an instance of 'str'",
             ["while processing 'layout'"]),
            (lambda: var_array(["a"]), TypeError, "var_array() missing 1 required positional argument: 'kind'", None),
            (lambda: var_array(), TypeError,
             "var_array() missing 2 required positional arguments: 'items' and 'kind'", None),
            (lambda: var_array([], "str", "seq", 1), TypeError,
             "var_array() takes from 2 to 3 positional arguments but 4 were given", None),
        ]
        for call, exc_type, message, notes in cases:
            with self.subTest(exc=exc_type, message=message):
                self.assertRaisesExactly(call, exc_type, message, notes)

    def test_bytearray_item_is_copied_when_read(self):
        buf = bytearray(b"ab")

        class Mutate:
            def __index__(self):
                buf[0] = ord("z")
                return 1

        tv = var_array([buf, [Mutate()]], "bin")
        self.assertEqual(ext_of(tv)[1], H("0102026162" "0101"))


class TypedMapTest(ErrorCase):
    CASES = [
        (([1, 2], "u8", ["x", "yz"], "str"), {}, "000c0102020102000178797a"),
        (([1, 2], "u8", ["x", "yz"], "str"), {"sorted": False}, "000c0002020102000178797a"),
        (([2, 1], "u8", [0, 0], "u8"), {}, "000001020202010000"),
        (([1, 1], "u8", ["a", "b"], "str"), {}, "000c0102020101000161" "62"),
        (([], "str", [], "bin"), {}, "0c0d010000"),
        (([b"k"], "bin", [True], "bool"), {}, "0d0a0101020" "06b01"),
        (([-1], "i16", [bytes(32)], "u256"), {}, "030b010102ffff" + "00" * 32),
        (([0.5], "f64", [1.5], "f32"), {"sorted": True}, "0908010108000000000000e03f0000c03f"),
    ]

    def test_payloads(self):
        for args, kwargs, hexed in self.CASES:
            with self.subTest(args=args, kwargs=kwargs):
                tv = typed_map(*args, **kwargs)
                self.assertEqual(ext_of(tv), (34, H(hexed)))
                self.assertEqual(repr(tv), "<TypedValue typed_map>")

    def test_refusals(self):
        cases = [
            (lambda: typed_map([1], "u8", [], "u8"), ValueError, "typed_map: keys/vals length mismatch (1 vs 0)"),
            (lambda: typed_map([1], "nope", [], "nope"), ValueError,
             "typed_map: keys/vals length mismatch (1 vs 0)"),
            (lambda: typed_map([1], "U8", [1], "u8"), ValueError,
             "typed_map: unknown dtype 'U8' (expected u8..i64/f32/f64/bool/u256/str/bin)"),
            (lambda: typed_map([1], "u8", [1], "txt"), ValueError,
             "typed_map: unknown dtype 'txt' (expected u8..i64/f32/f64/bool/u256/str/bin)"),
            # Keys are converted before the value dtype is looked at.
            (lambda: typed_map([300], "u8", [1], "txt"), OverflowError,
             "out of range integral type conversion attempted"),
            (lambda: typed_map(["k"], "str", [1], "bool"), TypeError, "'int' object is not an instance of 'bool'"),
            (lambda: typed_map(["k"], "bin", [1], "u8"), TypeError, "Can't extract `str` to `Vec`"),
            (lambda: typed_map([1], "u256", [1], "u8"), ValueError,
             "u256 expects bytes/bytearray/list[int] of length 32"),
        ]
        for call, exc_type, message in cases:
            with self.subTest(message=message):
                self.assertRaisesExactly(call, exc_type, message)

    def test_argument_errors_carry_notes(self):
        cases = [
            (lambda: typed_map((1,), "u8", [1], "u8"), "'tuple' object is not an instance of 'list'", "keys"),
            (lambda: typed_map([1], 8, [1], "u8"), "'int' object is not an instance of 'str'", "key_dtype"),
            (lambda: typed_map([1], "u8", {1: 1}, "u8"), "'dict' object is not an instance of 'list'", "vals"),
            (lambda: typed_map([1], "u8", [1], None), "'None' is not an instance of 'str'", "val_dtype"),
            (lambda: typed_map([1], "u8", [1], "u8", 1), "'int' object is not an instance of 'bool'", "sorted"),
            (lambda: typed_map([1], "u8", [1], "u8", sorted=None), "'None' is not an instance of 'bool'", "sorted"),
        ]
        for call, message, name in cases:
            with self.subTest(name=name):
                self.assertRaisesExactly(call, TypeError, message, ["while processing '%s'" % name])

    def test_list_shrinking_during_conversion_is_a_count_mismatch(self):
        vals = [1, 2]

        class Shrink:
            def __index__(self):
                vals.pop()
                return 1

        self.assertRaisesExactly(lambda: typed_map([Shrink(), 2], "u8", vals, "u8"), ValueError,
                                 'typed wire error: Invalid("typed_map key/value count mismatch")')


class U256Test(ErrorCase):
    def test_accepted_forms(self):
        raw = bytes(range(32))
        for value in (raw, bytearray(raw), list(raw), tuple(raw), range(32)):
            with self.subTest(value=type(value)):
                tv = u256(value)
                self.assertEqual(repr(tv), "<TypedValue u256>")
                self.assertEqual(msgpack_encode(tv), H("c72024") + raw)
        self.assertEqual(msgpack_encode(u256(value=bytes(32))), H("c72024") + bytes(32))

    def test_refusals(self):
        cases = [
            (bytes(31), "u256 must be exactly 32 bytes, got 31"),
            (bytearray(33), "u256 must be exactly 32 bytes, got 33"),
            ([0] * 100, "u256 must be exactly 32 bytes, got 100"),
            (b"", "u256 must be exactly 32 bytes, got 0"),
            ("x" * 32, "u256 expects bytes/bytearray/list[int] of length 32"),
            (5, "u256 expects bytes/bytearray/list[int] of length 32"),
            (None, "u256 expects bytes/bytearray/list[int] of length 32"),
            ([256] * 32, "u256 expects bytes/bytearray/list[int] of length 32"),
            ([-1] * 32, "u256 expects bytes/bytearray/list[int] of length 32"),
            (["a"] * 32, "u256 expects bytes/bytearray/list[int] of length 32"),
        ]
        for value, message in cases:
            with self.subTest(value=value):
                self.assertRaisesExactly(lambda: u256(value), ValueError, message)
        self.assertRaisesExactly(lambda: u256(), TypeError, "u256() missing 1 required positional argument: 'value'")

    def test_interrupt_is_not_turned_into_value_error(self):
        class Interrupting:
            def __len__(self):
                return 32

            def __getitem__(self, i):
                raise KeyboardInterrupt

        with self.assertRaises(KeyboardInterrupt):
            u256(Interrupting())


if __name__ == "__main__":
    unittest.main()
