import unittest
import weakref

from _qzobjects import ZVISObject

U64_MAX = 2**64 - 1
OUT_OF_RANGE = "zvisid out of u64 range"
NAMED_WITHOUT_RANGE = [(0, "vok"), (2, "user"), (3, "company"), (4, "project"), (5, "product"),
                       (6, "service"), (7, "doo"), (255, "freenet")]


class Index:
    """An integer-like object: conversions reach it through __index__."""

    def __init__(self, value, hook=None):
        self.value = value
        self.hook = hook

    def __index__(self):
        if self.hook:
            self.hook()
        return self.value


class ConstructionTest(unittest.TestCase):
    def test_values(self):
        for value in (0, 1, 2500, U64_MAX, Index(7), True):
            with self.subTest(value=value):
                z = ZVISObject(value)
                self.assertIs(type(z), ZVISObject)
                self.assertEqual(z.zvisid, int(getattr(value, "value", value)))
                self.assertIs(type(z.zvisid), int)
        self.assertEqual(ZVISObject(zvisid=9).zvisid, 9)

    def test_conversion_errors_carry_note(self):
        cases = [(-1, OverflowError), (2**64, OverflowError), (-(2**70), OverflowError),
                 (1.5, TypeError), ("1", TypeError), (None, TypeError), (b"\x01", TypeError)]
        for value, exc in cases:
            with self.subTest(value=value):
                with self.assertRaises(exc) as cm:
                    ZVISObject(value)
                self.assertEqual(cm.exception.__notes__, ["while processing 'zvisid'"])

    def test_binding_errors(self):
        cases = [
            (lambda: ZVISObject(), "ZVISObject.__new__() missing 1 required positional argument: 'zvisid'"),
            (lambda: ZVISObject(1, 2), "ZVISObject.__new__() takes 1 positional arguments but 2 were given"),
            (lambda: ZVISObject(1, zvisid=2), "ZVISObject.__new__() got multiple values for argument 'zvisid'"),
            (lambda: ZVISObject(id=2), "ZVISObject.__new__() got an unexpected keyword argument 'id'"),
        ]
        for call, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(TypeError) as cm:
                    call()
                self.assertEqual(str(cm.exception), message)


class ZvisidPropertyTest(unittest.TestCase):
    def test_write_and_read(self):
        z = ZVISObject(1)
        for value in (0, U64_MAX, Index(42)):
            z.zvisid = value
            self.assertEqual(z.zvisid, int(getattr(value, "value", value)))

    def test_failed_write_leaves_value(self):
        z = ZVISObject(5)
        for value, exc in ((-1, OverflowError), (2**64, OverflowError), ("5", TypeError), (None, TypeError)):
            with self.subTest(value=value):
                with self.assertRaises(exc) as cm:
                    z.zvisid = value
                self.assertEqual(cm.exception.__notes__, ["while processing 'value'"])
                self.assertEqual(z.zvisid, 5)

    def test_delete_refused(self):
        z = ZVISObject(5)
        with self.assertRaises(AttributeError) as cm:
            del z.zvisid
        self.assertEqual(str(cm.exception), "property has no deleter")
        self.assertEqual(z.zvisid, 5)


class ObjectIdTest(unittest.TestCase):
    def test_ids_inside_ranges(self):
        cases = [(2500, 8, 500), (2000, 8, 0), (2999, 8, 999), (100000, 9, 0), (100001, 9, 1),
                 (100000 + 2**32 - 1, 9, 2**32 - 1)]
        for zvisid, object_type, expected in cases:
            with self.subTest(zvisid=zvisid, object_type=object_type):
                result = ZVISObject(zvisid).objectId(object_type)
                self.assertEqual(result, expected)
                self.assertIs(type(result), int)
        self.assertEqual(ZVISObject(2500).objectId(object_type=Index(8)), 500)

    def assert_plain_exception(self, call, message):
        with self.assertRaises(Exception) as cm:
            call()
        self.assertIs(type(cm.exception), Exception)
        self.assertEqual(str(cm.exception), message)
        self.assertFalse(hasattr(cm.exception, "__notes__"))

    def test_refusals(self):
        cases = [
            (2500, 9, "Invalid object_id 2500 for object type region"),
            (1999, 8, "Invalid object_id 1999 for object type federation"),
            (3000, 8, "Invalid object_id 3000 for object type federation"),
            (99999, 9, "Invalid object_id 99999 for object type region"),
            (100000 + 2**32, 9, "Invalid object_id 4295067296 for object type region"),
            (U64_MAX, 8, f"Invalid object_id {U64_MAX} for object type federation"),
            (2500, 1, "Unknown object type 1"), (2500, -1, "Unknown object type -1"),
            (2500, 10, "Unknown object type 10"), (2500, 254, "Unknown object type 254"),
            (2500, 256, "Unknown object type 256"), (2500, -(2**63), f"Unknown object type {-(2**63)}"),
            (2500, 2**63 - 1, f"Unknown object type {2**63 - 1}"),
        ]
        cases += [(2500, code, f"Object type {name} has no supported object_id") for code, name in NAMED_WITHOUT_RANGE]
        for zvisid, object_type, message in cases:
            with self.subTest(zvisid=zvisid, object_type=object_type):
                z = ZVISObject(zvisid)
                self.assert_plain_exception(lambda: z.objectId(object_type), message)
                self.assertEqual(z.zvisid, zvisid)

    def test_argument_errors(self):
        z = ZVISObject(2500)
        for value, exc in ((2**63, OverflowError), (-(2**63) - 1, OverflowError), ("8", TypeError), (8.0, TypeError)):
            with self.subTest(value=value):
                with self.assertRaises(exc) as cm:
                    z.objectId(value)
                self.assertEqual(cm.exception.__notes__, ["while processing 'object_type'"])
        with self.assertRaises(TypeError) as cm:
            z.objectId()
        self.assertEqual(str(cm.exception),
                         "ZVISObject.objectId() missing 1 required positional argument: 'object_type'")

    # An object id answers for the zvisid held now and the type asked now: an earlier answer
    # for another type or another zvisid must never come back.
    def test_another_type_gets_its_own_answer(self):
        z = ZVISObject(2500)
        self.assertEqual(z.objectId(8), 500)
        self.assert_plain_exception(lambda: z.objectId(9), "Invalid object_id 2500 for object type region")
        self.assert_plain_exception(lambda: z.objectId(2), "Object type user has no supported object_id")
        self.assertEqual(z.objectId(8), 500)

        r = ZVISObject(100005)
        self.assertEqual(r.objectId(9), 5)
        self.assert_plain_exception(lambda: r.objectId(8), "Invalid object_id 100005 for object type federation")

    def test_changed_zvisid_gets_a_new_answer(self):
        z = ZVISObject(2500)
        self.assertEqual(z.objectId(8), 500)
        z.zvisid = 2600
        self.assertEqual(z.objectId(8), 600)
        z.zvisid = 100007
        self.assertEqual(z.objectId(9), 7)
        self.assert_plain_exception(lambda: z.objectId(8), "Invalid object_id 100007 for object type federation")

    def test_bytes_read_changes_the_answer(self):
        z = ZVISObject(2500)
        self.assertEqual(z.objectId(8), 500)
        z.fromBytes(b"\x00\x00" + (2100).to_bytes(8, "big"))
        self.assertEqual(z.objectId(8), 100)


class FromObjectIdTest(unittest.TestCase):
    def test_values(self):
        cases = [((0, 8), 2000), ((0, 9), 100000), ((500, 8), 2500), ((5000, 8), 7000), ((-2000, 8), 0),
                 ((-100000, 9), 0), ((2**32, 9), 100000 + 2**32), ((2**63 - 1, 9), 2**63 - 1 + 100000)]
        for (object_id, object_type), zvisid in cases:
            with self.subTest(object_id=object_id, object_type=object_type):
                z = ZVISObject.fromObjectID(object_id, object_type)
                self.assertIs(type(z), ZVISObject)
                self.assertEqual(z.zvisid, zvisid)
        self.assertEqual(ZVISObject.fromObjectID(object_type=8, object_id=1).zvisid, 2001)
        self.assertEqual(ZVISObject(3).fromObjectID(0, 8).zvisid, 2000)

    def test_id_past_the_range_end(self):
        z = ZVISObject.fromObjectID(5000, 8)
        with self.assertRaises(Exception) as cm:
            z.objectId(8)
        self.assertIs(type(cm.exception), Exception)
        self.assertEqual(str(cm.exception), "Invalid object_id 7000 for object type federation")

    def test_below_zero(self):
        for object_id, object_type in ((-2001, 8), (-100001, 9), (-(2**63), 8), (-(2**63), 9)):
            with self.subTest(object_id=object_id, object_type=object_type):
                with self.assertRaises(OverflowError) as cm:
                    ZVISObject.fromObjectID(object_id, object_type)
                self.assertIs(type(cm.exception), OverflowError)
                self.assertEqual(str(cm.exception), OUT_OF_RANGE)

    def test_types_without_range(self):
        for object_type in (2, 0, 1, -1, 10, 255, 256, 2**63 - 1):
            with self.subTest(object_type=object_type):
                with self.assertRaises(KeyError) as cm:
                    ZVISObject.fromObjectID(1, object_type)
                self.assertIs(type(cm.exception), KeyError)
                self.assertEqual(cm.exception.args, (object_type,))
                self.assertIs(type(cm.exception.args[0]), int)

    def test_argument_errors(self):
        cases = [((2**63, 8), OverflowError, "object_id"), (("0", 8), TypeError, "object_id"),
                 (("0", "8"), TypeError, "object_id"), ((0, 2**63), OverflowError, "object_type"),
                 ((0, None), TypeError, "object_type")]
        for args, exc, name in cases:
            with self.subTest(args=args):
                with self.assertRaises(exc) as cm:
                    ZVISObject.fromObjectID(*args)
                self.assertEqual(cm.exception.__notes__, [f"while processing '{name}'"])
        with self.assertRaises(TypeError) as cm:
            ZVISObject.fromObjectID(0)
        self.assertEqual(str(cm.exception),
                         "ZVISObject.fromObjectID() missing 1 required positional argument: 'object_type'")


class ByteFormsTest(unittest.TestCase):
    def test_to_bytes(self):
        self.assertEqual(ZVISObject(1).toBytes(), bytes(31) + b"\x01")
        self.assertEqual(ZVISObject(0).toBytes(), bytes(32))
        self.assertEqual(ZVISObject(U64_MAX).toBytes(), bytes(24) + b"\xff" * 8)
        self.assertEqual(ZVISObject(0x0102030405060708).toBytes(), bytes(24) + bytes(range(1, 9)))

    def test_from_bytes_reads_bytes_two_to_ten(self):
        cases = [
            (b"\x00\x00\x01\x02", 258), (b"\x00\x00" + b"\x01" * 9, int.from_bytes(b"\x01" * 8, "big")),
            (b"\xff\xff\x05", 5), (b"\x01\x02", 0), (b"\x01", 0), (b"", 0),
            (b"\xaa\xbb" + b"\xff" * 8, U64_MAX), (ZVISObject(1).toBytes(), 0),
        ]
        for data, zvisid in cases:
            with self.subTest(data=data):
                z = ZVISObject(77)
                self.assertIsNone(z.fromBytes(data))
                self.assertEqual(z.zvisid, zvisid)
        z = ZVISObject(77)
        z.fromBytes(data=b"\x00\x00\x09")
        self.assertEqual(z.zvisid, 9)

    def test_from_bytes_refuses_other_types(self):
        z = ZVISObject(77)
        for value, type_name in ((bytearray(b"\x00\x00\x01"), "bytearray"), ("abc", "str"), (None, None)):
            with self.subTest(value=value):
                with self.assertRaises(TypeError) as cm:
                    z.fromBytes(value)
                expected = ("'None' is not an instance of 'bytes'" if value is None
                            else f"'{type_name}' object is not an instance of 'bytes'")
                self.assertEqual(str(cm.exception), expected)
                self.assertEqual(cm.exception.__notes__, ["while processing 'data'"])
                self.assertEqual(z.zvisid, 77)

    def test_short_form(self):
        self.assertEqual(ZVISObject(258).toBytesMaxShort(), b"\x00\x00\x00\x00\x00\x00\x01\x02")
        self.assertEqual(ZVISObject(0).toBytesMaxShort(), bytes(8))
        self.assertEqual(ZVISObject(U64_MAX).toBytesMaxShort(), b"\xff" * 8)
        for zvisid in (0, 1, 258, 2**32, U64_MAX):
            with self.subTest(zvisid=zvisid):
                z = ZVISObject.fromBytesMaxShort(ZVISObject(zvisid).toBytesMaxShort())
                self.assertIs(type(z), ZVISObject)
                self.assertEqual(z.zvisid, zvisid)

    def test_from_short_form(self):
        cases = [(b"", 0), (b"\x05", 5), (b"\x01\x00", 256), (bytes(16) + b"\x05", 5),
                 (bytes(100) + b"\xff" * 8, U64_MAX), (bytes(9), 0)]
        for data, zvisid in cases:
            with self.subTest(data=data):
                self.assertEqual(ZVISObject.fromBytesMaxShort(data).zvisid, zvisid)
        self.assertEqual(ZVISObject.fromBytesMaxShort(data=b"\x07").zvisid, 7)

    def test_from_short_form_too_large(self):
        for data in (b"\x01" + bytes(8), b"\xff" * 9, bytes(5) + b"\x01" + bytes(8), b"\x01" * 100):
            with self.subTest(data=data):
                with self.assertRaises(OverflowError) as cm:
                    ZVISObject.fromBytesMaxShort(data)
                self.assertEqual(str(cm.exception), OUT_OF_RANGE)
                self.assertFalse(hasattr(cm.exception, "__notes__"))
        with self.assertRaises(TypeError) as cm:
            ZVISObject.fromBytesMaxShort(bytearray(1))
        self.assertEqual(cm.exception.__notes__, ["while processing 'data'"])


class BorrowTest(unittest.TestCase):
    def test_object_id_converts_before_borrowing(self):
        # object_type's __index__ may read or change the same object: it meets no borrow,
        # and the id is that of the zvisid held once the argument has converted.
        z = ZVISObject(2500)
        seen = []
        self.assertEqual(z.objectId(Index(8, hook=lambda: seen.append((z.zvisid, z.objectId(8))))), 500)
        self.assertEqual(seen, [(2500, 500)])
        self.assertEqual(z.objectId(Index(8, hook=lambda: setattr(z, "zvisid", 2600))), 600)

    def test_setter_converts_before_borrowing(self):
        z = ZVISObject(2500)
        seen = []
        z.zvisid = Index(2600, hook=lambda: seen.append(z.zvisid))
        self.assertEqual(seen, [2500])
        self.assertEqual(z.zvisid, 2600)


class ClassTest(unittest.TestCase):
    def test_type_description(self):
        self.assertEqual(ZVISObject.__module__, "qzpyobjects.zvis.objects")
        self.assertEqual(ZVISObject.__name__, "ZVISObject")
        self.assertEqual(ZVISObject.__text_signature__, "(zvisid)")
        self.assertEqual(ZVISObject.__doc__, "`qzpyobjects.zvis.objects.ZVISObject`.")

    def test_method_signatures(self):
        cases = [("objectId", "($self, object_type)"), ("fromObjectID", "(object_id, object_type)"),
                 ("toBytes", "($self)"), ("fromBytes", "($self, data)"), ("toBytesMaxShort", "($self)"),
                 ("fromBytesMaxShort", "(data)")]
        for name, signature in cases:
            with self.subTest(name=name):
                self.assertEqual(getattr(ZVISObject, name).__text_signature__, signature)

    def test_plain_object_behaviour(self):
        a, b = ZVISObject(5), ZVISObject(5)
        self.assertNotEqual(a, b)
        self.assertEqual(a, a)
        self.assertEqual(hash(a), hash(a))
        self.assertRegex(repr(a), r"^<qzpyobjects\.zvis\.objects\.ZVISObject object at 0x[0-9a-f]+>$")
        with self.assertRaises(TypeError):
            a < b

    def test_no_subclass_dict_or_weakref(self):
        z = ZVISObject(5)
        with self.assertRaises(TypeError):
            type("Sub", (ZVISObject,), {})
        with self.assertRaises(AttributeError):
            z.other = 1
        with self.assertRaises(TypeError):
            weakref.ref(z)


if __name__ == "__main__":
    unittest.main()
