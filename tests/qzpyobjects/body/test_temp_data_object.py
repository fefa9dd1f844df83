import unittest

from _qzobjects import (
    DMPContainer,
    FATManifestContainer,
    ITPContainer,
    STPContainer,
    TempDataObject,
    VFSDContainer,
)

NOT_A_CONTAINER = "expected a QZ container (STP/ITP/VFSD/FAT/DMP) or bytes"
WIRE = "invalid wire data: "
STP_NIL = bytes.fromhex("00020000c0")
ZERO_ID = bytes(32)


def notes(error):
    return getattr(error, "__notes__", [])


class EmptyAndRawTest(unittest.TestCase):
    def test_empty(self):
        for tdo in (TempDataObject(), TempDataObject(None), TempDataObject(container=None)):
            self.assertTrue(tdo.is_empty)
            self.assertIsNone(tdo.serialize())
            self.assertIsNone(tdo.container)
            self.assertIsNone(tdo.payload)
            self.assertIsNone(tdo.container_type_code)
            self.assertTrue(tdo)
            self.assertTrue(tdo.is_empty)  # reading never turns it into something else

    def test_empty_bytes_are_raw_not_empty(self):
        tdo = TempDataObject(b"")
        self.assertFalse(tdo.is_empty)
        self.assertEqual(tdo.serialize(), b"")
        for read in ("container_type_code", "container", "payload"):
            with self.subTest(read=read):
                with self.assertRaises(ValueError) as cm:
                    getattr(tdo, read)
                self.assertEqual(str(cm.exception), "truncated wire buffer")

    def test_failed_unpack_keeps_the_bytes_and_fails_again(self):
        raw = bytes.fromhex("00090102")
        tdo = TempDataObject(raw)
        self.assertEqual(tdo.container_type_code, 9)
        for _ in range(2):
            for read in ("container", "payload"):
                with self.assertRaises(ValueError) as cm:
                    getattr(tdo, read)
                self.assertEqual(str(cm.exception), WIRE + "Invalid TempDataObject data")
            self.assertEqual(tdo.serialize(), raw)
            self.assertFalse(tdo.is_empty)

    def test_broken_container_of_a_known_type(self):
        tdo = TempDataObject(bytes.fromhex("0002 00 00 c1"))
        for _ in range(2):
            with self.assertRaises(ValueError):
                tdo.payload
        self.assertEqual(tdo.serialize(), bytes.fromhex("0002 00 00 c1"))

    def test_successful_unpack_sticks(self):
        tdo = TempDataObject([0, 2, 0, 0, 192])
        self.assertEqual(tdo.serialize(), STP_NIL)
        self.assertIsNone(tdo.payload)
        self.assertIsInstance(tdo.container, STPContainer)
        self.assertEqual(tdo.container_type_code, 2)

    def test_raw_bytes_are_sent_as_given_until_unpacked(self):
        raw = bytes.fromhex("0002 4000 00 c0")  # version in its two-byte form
        for unpack in (lambda t: t.container, lambda t: t.payload):
            tdo = TempDataObject(bytearray(raw))
            self.assertEqual(tdo.serialize(), raw)
            unpack(tdo)
            self.assertEqual(tdo.serialize(), STP_NIL)

    def test_raw_type_code_is_not_checked(self):
        for raw, code in ((b"\xff\xff", 65535), (b"\x00\x00rest", 0), (STP_NIL, 2)):
            with self.subTest(raw=raw):
                self.assertEqual(TempDataObject(raw).container_type_code, code)


class ConstructionTest(unittest.TestCase):
    def test_refused_arguments(self):
        for value in ("text", 5, 1.5, object(), {"a": 1}, TempDataObject(), [256], [-1]):
            with self.subTest(value=value):
                with self.assertRaises(ValueError) as cm:
                    TempDataObject(value)
                self.assertEqual(str(cm.exception), NOT_A_CONTAINER)
                self.assertEqual(notes(cm.exception), [])

    def test_from_container_objects(self):
        cases = [
            (STPContainer({"k": "v"}), 2, {"k": "v"}),
            (ITPContainer("png", b"img", 0), 1, b"img"),
            (VFSDContainer("p", [(1, "a", ZERO_ID, 5, None)]), 3, [(1, "a", ZERO_ID, 5, None)]),
            (FATManifestContainer(64, 1024, 1, b"\x07" * 32), 4, b"\x07" * 32),
            (DMPContainer("s", [1]), 5, [1]),
        ]
        for container, code, payload in cases:
            with self.subTest(kind=container.kind):
                tdo = TempDataObject(container)
                self.assertEqual(tdo.container_type_code, code)
                self.assertEqual(tdo.payload, payload)
                self.assertEqual(tdo.serialize(), container.serialize())
                first, second = tdo.container, tdo.container
                self.assertIs(type(first), type(container))
                self.assertIsNot(first, second)
                self.assertEqual(first.serialize(), second.serialize())

    def test_copies_are_independent(self):
        frame = [1, "a", bytearray(32), 5, bytearray(b"x")]
        frames = [frame]
        tdo = TempDataObject.VFSD("p", frames)
        frame[4][0] = ord("y")
        frames.append(frame)
        self.assertEqual(tdo.payload, [(1, "a", ZERO_ID, 5, b"x")])
        payload = tdo.payload
        payload.clear()
        self.assertEqual(len(tdo.payload), 1)

        value = {"list": [1]}
        stp = TempDataObject.STP(value)
        value["list"].append(2)
        got = stp.payload
        self.assertEqual(got, {"list": [1]})
        got["list"].append(3)
        self.assertEqual(stp.payload, {"list": [1]})

    def test_final_and_read_only(self):
        with self.assertRaises(TypeError):
            type("Sub", (TempDataObject,), {})
        tdo = TempDataObject()
        for name in ("container", "payload", "is_empty", "container_type_code"):
            with self.subTest(name=name):
                with self.assertRaises(AttributeError):
                    setattr(tdo, name, None)


class SetContainerTest(unittest.TestCase):
    def test_replaces_the_body(self):
        tdo = TempDataObject()
        self.assertIsNone(tdo.setContainer(STP_NIL))
        self.assertEqual(tdo.container_type_code, 2)
        tdo.setContainer(DMPContainer("s", 1))
        self.assertEqual(tdo.container_type_code, 5)
        tdo.setContainer(bytes.fromhex("0009"))  # Raw: not checked
        self.assertEqual(tdo.container_type_code, 9)

    def test_refusals_leave_the_body(self):
        tdo = TempDataObject(STPContainer(7))
        for value in (None, "text", 3, TempDataObject(STP_NIL)):
            with self.subTest(value=value):
                with self.assertRaises(ValueError) as cm:
                    tdo.setContainer(value)
                self.assertEqual(str(cm.exception), NOT_A_CONTAINER)
                self.assertEqual(tdo.payload, 7)
        self.assertRaises(TypeError, tdo.setContainer)


class DeserializeTest(unittest.TestCase):
    def test_a_bad_value_read_from_received_bytes_leaves_them_packed(self):
        for wire in (bytes.fromhex("00020000c1"), bytes.fromhex("0002000092c3"), bytes.fromhex("00020000c0c0"),
                     bytes.fromhex("0005000173010091a3ffffff")):
            with self.subTest(wire=wire.hex()):
                tdo = TempDataObject.deserialize(wire)
                for _ in range(2):
                    with self.assertRaises(ValueError) as cm:
                        tdo.payload
                    self.assertEqual(str(cm.exception), "invalid wire data: bad msgpack payload")
                    self.assertEqual(tdo.serialize(), wire)
                with self.assertRaises(ValueError):
                    tdo.container

    def test_raw_or_unpacked(self):
        raw = TempDataObject.deserialize(b"\x00")
        self.assertFalse(raw.is_empty)
        with self.assertRaises(ValueError) as cm:
            raw.container_type_code
        self.assertEqual(str(cm.exception), "truncated wire buffer")

        unpacked = TempDataObject.deserialize(list(STP_NIL), unpack_container=True)
        self.assertEqual(unpacked.container_type_code, 2)
        self.assertEqual(unpacked.serialize(), STP_NIL)

    def test_unpack_errors(self):
        cases = [
            (b"\x00", "truncated wire buffer"),
            (bytes.fromhex("0009"), WIRE + "Invalid TempDataObject data"),
            (bytes.fromhex("0000"), WIRE + "Invalid TempDataObject data"),
            (bytes.fromhex("0005 00 00 00 00 c0"), None),  # a DMP with an empty schema name decodes
        ]
        for data, message in cases:
            with self.subTest(data=data):
                if message is None:
                    self.assertEqual(TempDataObject.deserialize(data, True).container.schema_name, "")
                    continue
                with self.assertRaises(ValueError) as cm:
                    TempDataObject.deserialize(data, True)
                self.assertEqual(str(cm.exception), message)

    def test_argument_errors(self):
        cases = [
            (dict(data="x"), "data", "Can't extract `str` to `Vec`"),
            (dict(data=5), "data", None),
            (dict(data=b"", unpack_container=1), "unpack_container", "'int' object is not an instance of 'bool'"),
            (dict(data=b"", unpack_container=None), "unpack_container", None),
        ]
        for kwargs, note, message in cases:
            with self.subTest(kwargs=kwargs):
                with self.assertRaises(TypeError) as cm:
                    TempDataObject.deserialize(**kwargs)
                if message:
                    self.assertEqual(str(cm.exception), message)
                self.assertEqual(notes(cm.exception), [f"while processing '{note}'"])


class MakersTest(unittest.TestCase):
    def test_bytes(self):
        cases = [
            (TempDataObject.STP(None), STP_NIL),
            (TempDataObject.STP([1], version=1, compression_info=(0, 0, 0, 0)), bytes.fromhex("0002 01 00 9101")),
            (TempDataObject.ITP("txt", b"ab", compression_info=(0, 0, 0, 0)), bytes.fromhex("0001 0009 00 00 6162")),
            (TempDataObject.ITP("abc", b"", 2), bytes.fromhex("0001 0001 03616263 02 00")),
            (TempDataObject.VFSD("p"), bytes.fromhex("0003 00 00 0170 00 00 00 00")),
            (TempDataObject.FATManifest(1, 1024, 1, bytes(32)), bytes.fromhex("0004 00 00 01 4400 01 00 00") + bytes(32)),
            (TempDataObject.DMP("s", None, schema_kind=1), bytes.fromhex("0005 01 0173 00 00 c0")),
        ]
        for tdo, wire in cases:
            with self.subTest(wire=wire.hex()):
                self.assertIsInstance(tdo, TempDataObject)
                self.assertEqual(tdo.serialize(), wire)

    def test_maker_errors(self):
        cases = [
            (lambda: TempDataObject.FATManifest(1, 1000, 1), ValueError, WIRE + "part_size must be >= 1024 bytes", None),
            (lambda: TempDataObject.FATManifest(1, 1024, 1, checksum=b"x"), ValueError, "checksum must be bytes(16)", None),
            (lambda: TempDataObject.DMP("", 1), ValueError, WIRE + "schema_name must be a non-empty str", None),
            (lambda: TempDataObject.DMP("s", 1, schema_kind=256), OverflowError, None, "schema_kind"),
            (lambda: TempDataObject.STP(object()), TypeError, "unsupported type for QZ serialization: object", None),
            (lambda: TempDataObject.STP(None, compression_info=(1, 0)), ValueError,
             "expected tuple of length 4, but got tuple of length 2", "compression_info"),
            (lambda: TempDataObject.ITP("txt", "ab"), TypeError, "Can't extract `str` to `Vec`", "payload"),
            (lambda: TempDataObject.VFSD("p", [(1,)]), ValueError, "VFSD frame must be a tuple/list of 5 items", None),
        ]
        for call, kind, message, note in cases:
            with self.subTest(message=message, note=note):
                with self.assertRaises(kind) as cm:
                    call()
                if message:
                    self.assertEqual(str(cm.exception), message)
                self.assertEqual(notes(cm.exception), [f"while processing '{note}'"] if note else [])

    def test_vfsd_checked_only_when_written(self):
        tdo = TempDataObject.VFSD("p", count=3)
        with self.assertRaises(ValueError) as cm:
            tdo.serialize()
        self.assertEqual(str(cm.exception), WIRE + "VFSD frame count mismatch")
        self.assertEqual(tdo.container.count, 3)

    def test_itp_payload_and_defaults(self):
        tdo = TempDataObject.ITP("txt", [120])
        self.assertEqual(tdo.payload, b"x")
        self.assertEqual(tdo.container.interpretatorVersion, 0)
        self.assertIsNone(tdo.container.compression_info)
        self.assertEqual(TempDataObject.deserialize(tdo.serialize(), True).container.compression_info, (1, 0, 0, 2))


if __name__ == "__main__":
    unittest.main()
