import unittest

from _qzobjects import (
    DMPContainer,
    FATManifestContainer,
    ITPContainer,
    STPContainer,
    VFSDContainer,
)

ZERO_ID = bytes(32)
WIRE = "invalid wire data: "


def notes(error):
    return getattr(error, "__notes__", [])


class ErrorAssertions(unittest.TestCase):
    def assert_error(self, kind, message, call, note=None):
        with self.assertRaises(kind) as cm:
            call()
        self.assertIs(type(cm.exception), kind)
        if message is not None:
            self.assertEqual(str(cm.exception), message)
        self.assertEqual(notes(cm.exception), [f"while processing '{note}'"] if note else [])
        return cm.exception


def sample_containers():
    return [
        STPContainer({"a": 1}),
        ITPContainer("png", b"\x89PNG", 1),
        VFSDContainer("p", [(1, "a", ZERO_ID, 5, None)]),
        FATManifestContainer(4096, 1024, 2, bytes(64)),
        DMPContainer("s", [1, 2]),
    ]


class SharedMembersTest(ErrorAssertions):
    def test_kind_and_round_trip(self):
        for container, kind in zip(sample_containers(), ["stp", "itp", "vfsd", "fat", "dmp"]):
            with self.subTest(kind=kind):
                self.assertEqual(container.kind, kind)
                wire = container.serialize()
                self.assertIs(type(wire), bytes)
                back = type(container).deserialize(wire)
                self.assertIs(type(back), type(container))
                self.assertEqual(back.serialize(), wire)

    def test_deserialize_takes_bytes_only(self):
        wire = STPContainer(None).serialize()

        class B(bytes):
            pass

        self.assertIsNone(STPContainer.deserialize(B(wire)).payload)
        for data in (bytearray(wire), list(wire), memoryview(wire), "x"):
            with self.subTest(data=type(data).__name__):
                self.assert_error(TypeError, None, lambda: STPContainer.deserialize(data), note="data")

    def test_deserialize_refuses_other_container_types(self):
        stp = STPContainer(None).serialize()
        cases = [
            (ITPContainer, "not an ITP container"),
            (VFSDContainer, "not a VFSD container"),
            (FATManifestContainer, "not a FAT manifest container"),
            (DMPContainer, "not a DMP container"),
        ]
        for cls, reason in cases:
            with self.subTest(cls=cls.__name__):
                self.assert_error(ValueError, WIRE + reason, lambda: cls.deserialize(stp))
        self.assert_error(ValueError, "truncated wire buffer", lambda: DMPContainer.deserialize(b"\x00"))

    def test_properties_are_read_only_and_classes_final(self):
        for container in sample_containers():
            with self.subTest(kind=container.kind):
                with self.assertRaises(AttributeError):
                    container.kind = "x"
                with self.assertRaises(AttributeError):
                    container.compression_info = None
                with self.assertRaises((AttributeError, TypeError)):
                    container.extra = 1
                with self.assertRaises(TypeError):
                    type("Sub", (type(container),), {})

    def test_compression_info_argument(self):
        cases = [
            ([1, 0, 0, 2], TypeError, "'list' object is not an instance of 'tuple'"),
            ((1, 0, 0), ValueError, "expected tuple of length 4, but got tuple of length 3"),
            ((1, 0, 0, 0, 0), ValueError, "expected tuple of length 4, but got tuple of length 5"),
            ((1, 0, 0, 256), OverflowError, "out of range integral type conversion attempted"),
            ((1, 0, 0, -1), OverflowError, None),
            ((1, 0, "0", 0), TypeError, None),
        ]
        for value, kind, message in cases:
            with self.subTest(value=value):
                self.assert_error(kind, message, lambda: STPContainer(None, compression_info=value),
                                  note="compression_info")

    def test_compression_info_out(self):
        self.assertIsNone(STPContainer(None).compression_info)
        self.assertEqual(STPContainer(None, compression_info=(1, 0, 0, 3)).compression_info, (1, 0, 0, 3))

        class T(tuple):
            pass

        self.assertEqual(STPContainer(None, compression_info=T((0, 0, 0, 0))).compression_info, (0, 0, 0, 0))
        # Accepted at construction, refused by the flag byte's widths when written.
        wide = STPContainer(None, compression_info=(1, 0, 0, 4))
        self.assert_error(ValueError, "value too large for wire encoding", wide.serialize)


class STPContainerTest(ErrorAssertions):
    def test_none_body(self):
        stp = STPContainer(None)
        self.assertEqual(stp.serialize(), bytes.fromhex("00020000c0"))
        back = STPContainer.deserialize(bytes.fromhex("00020000c0"))
        self.assertIsNone(back.payload)
        self.assertEqual(back.version, 0)
        self.assertEqual(back.compression_info, (0, 0, 0, 0))

    def test_fields_and_bytes(self):
        stp = STPContainer({"a": [1, "x"]}, version=64)
        self.assertEqual(stp.serialize(), bytes.fromhex("0002 4040 00 81a161 9201a178"))
        self.assertEqual(stp.payload, {"a": [1, "x"]})
        self.assertIsNot(stp.payload, stp.payload)
        self.assertEqual(stp.version, 64)

    def test_compressed_round_trip(self):
        value = {"text": "abc" * 500}
        stp = STPContainer(value, compression_info=(1, 0, 0, 1))
        wire = stp.serialize()
        self.assertEqual(wire[3], 0x81)
        self.assertLess(len(wire), 200)
        self.assertEqual(STPContainer.deserialize(wire).payload, value)

    def test_conversion_order_and_notes(self):
        # version and compression_info are read before the payload, each with its note;
        # the payload's own errors carry none.
        self.assert_error(OverflowError, None, lambda: STPContainer(object(), version=-1), note="version")
        self.assert_error(TypeError, None, lambda: STPContainer(object(), version="1"), note="version")
        self.assert_error(OverflowError, None, lambda: STPContainer(None, version=2**64), note="version")
        self.assert_error(TypeError, "unsupported type for QZ serialization: object", lambda: STPContainer(object()))
        deep = []
        for _ in range(600):
            deep = [deep]
        self.assert_error(ValueError, "recursion limit exceeded", lambda: STPContainer(deep))

    def test_version_above_quic_varint_range_fails_only_when_written(self):
        stp = STPContainer(None, version=2**62)
        self.assertEqual(stp.version, 2**62)
        self.assert_error(ValueError, "value too large for wire encoding", stp.serialize)


class ITPContainerTest(ErrorAssertions):
    def test_interpreter_type_forms(self):
        cases = [
            # argument, reported, header code bytes after the type code
            ("png", "png", "002c"),
            ("PNG", "PNG", "0001 03504e47"),
            ("my-format", "my-format", "0001 096d792d666f726d6174"),
            ("none", "none", "0001 046e6f6e65"),
            ("unknown", "unknown", "0001 07756e6b6e6f776e"),
            (100, 100, "0064"),
            (44, "png", "002c"),
        ]
        for given, reported, code in cases:
            with self.subTest(given=given):
                itp = ITPContainer(given, b"", 0, compression_info=(0, 0, 0, 0))
                self.assertEqual(itp.interpreterType, reported)
                self.assertEqual(itp.serialize(), bytes.fromhex("0001" + code + "0000"))

    def test_codes_the_writer_refuses(self):
        for code, reported in ((0, "none"), (1, "unknown")):
            with self.subTest(code=code):
                itp = ITPContainer(code, b"x", 0)
                self.assertEqual(itp.interpreterType, reported)
                self.assert_error(ValueError, WIRE + "ITP standard code must be >= 2", itp.serialize)

    def test_code_72_and_above_encodes_but_does_not_decode(self):
        wire = ITPContainer(72, b"x", 0, compression_info=(0, 0, 0, 0)).serialize()
        self.assertEqual(wire, bytes.fromhex("0001 0048 00 00 78"))
        with self.assertRaises(ValueError):
            ITPContainer.deserialize(wire)

    def test_interpreter_type_refusals_carry_no_note(self):
        self.assert_error(OverflowError, None, lambda: ITPContainer(65536, b"", 0))
        self.assert_error(OverflowError, None, lambda: ITPContainer(-1, b"", 0))
        self.assert_error(TypeError, None, lambda: ITPContainer(1.5, b"", 0))

    def test_payload_forms(self):
        self.assertEqual(ITPContainer("txt", [120], 0).payload, b"\x78")
        self.assertEqual(ITPContainer("txt", bytearray(b"ab"), 0).payload, b"ab")
        self.assertEqual(ITPContainer("txt", range(3), 0).payload, b"\x00\x01\x02")
        self.assert_error(TypeError, "Can't extract `str` to `Vec`", lambda: ITPContainer("txt", "ab", 0),
                          note="payload")
        self.assert_error(OverflowError, None, lambda: ITPContainer("txt", [256], 0), note="payload")
        self.assert_error(TypeError, None, lambda: ITPContainer("txt", 5, 0), note="payload")

    def test_conversion_order(self):
        # payload, interpretatorVersion, compression_info, then interpreterType.
        self.assert_error(TypeError, None, lambda: ITPContainer(1.5, "ab", -1), note="payload")
        self.assert_error(OverflowError, None, lambda: ITPContainer(1.5, b"", -1), note="interpretatorVersion")
        self.assert_error(TypeError, None, lambda: ITPContainer(1.5, b"", 0, [0]), note="compression_info")
        self.assertRaises(TypeError, ITPContainer, "txt", b"")  # interpretatorVersion has no default

    def test_default_compression_by_intype(self):
        text = b"hello world " * 100
        compressed = ITPContainer("txt", text, 0).serialize()
        self.assertEqual(compressed[:5], bytes.fromhex("0001 0009 00"))
        self.assertEqual(compressed[5], 0x82)
        self.assertLess(len(compressed), len(text))
        back = ITPContainer.deserialize(compressed)
        self.assertEqual(back.payload, text)
        self.assertEqual(back.compression_info, (1, 0, 0, 2))

        plain = ITPContainer("txt", text, 0, compression_info=(0, 0, 0, 0)).serialize()
        self.assertEqual(plain, bytes.fromhex("0001 0009 00 00") + text)

    def test_custom_name_stays_custom_when_read_back(self):
        back = ITPContainer.deserialize(bytes.fromhex("0001 0001 03706e67 07 00") + b"z")
        self.assertEqual(back.interpreterType, "png")
        self.assertEqual(back.interpretatorVersion, 7)
        self.assertEqual(back.serialize(), bytes.fromhex("0001 0001 03706e67 07 00") + b"z")


class VFSDContainerTest(ErrorAssertions):
    FRAME = (1, "a", ZERO_ID, 5, None)
    FRAME_WIRE = bytes.fromhex("95 01 a161 c420") + ZERO_ID + bytes.fromhex("05 c0")

    def test_one_frame(self):
        vfsd = VFSDContainer("p", [self.FRAME])
        self.assertEqual(vfsd.count, 1)
        self.assertEqual(vfsd.frames, [self.FRAME])
        self.assertIsNot(vfsd.frames, vfsd.frames)
        self.assertEqual(vfsd.serialize(), bytes.fromhex("0003 00 00 0170 01 00 00 00") + self.FRAME_WIRE)
        back = VFSDContainer.deserialize(vfsd.serialize())
        self.assertEqual((back.path, back.count, back.frames), ("p", 1, [self.FRAME]))
        self.assertFalse(hasattr(back, "payload"))

    def test_header_fields(self):
        vfsd = VFSDContainer("dir/x", None, version=2, created_ns=3, updated_ns=4, epoch=5)
        self.assertEqual((vfsd.path, vfsd.version, vfsd.created_ns, vfsd.updated_ns, vfsd.epoch, vfsd.count),
                         ("dir/x", 2, 3, 4, 5, 0))
        self.assertEqual(vfsd.frames, [])
        self.assertEqual(vfsd.serialize(), bytes.fromhex("0003 02 00 05") + b"dir/x" + bytes.fromhex("00 03 04 05"))

    def test_frame_payload_bytes_and_absent(self):
        frames = [(7, "n", b"\x01" * 32, 2**62 - 1, b"data"), (0, "", bytearray(32), 0, b"")]
        vfsd = VFSDContainer("p", frames)
        expected = [(7, "n", b"\x01" * 32, 2**62 - 1, b"data"), (0, "", ZERO_ID, 0, b"")]
        self.assertEqual(vfsd.frames, expected)
        self.assertEqual(VFSDContainer.deserialize(vfsd.serialize()).frames, expected)

    def test_frame_forms_accepted(self):
        for frame in ([1, "a", ZERO_ID, 5, None], (x for x in self.FRAME), iter(self.FRAME)):
            with self.subTest(frame=type(frame).__name__):
                self.assertEqual(VFSDContainer("p", [frame]).frames, [self.FRAME])
        self.assertEqual(VFSDContainer("p", (f for f in [self.FRAME])).count, 1)

    def test_frame_refusals(self):
        cases = [
            ((1, "a", ZERO_ID, 5), ValueError, "VFSD frame must be a tuple/list of 5 items"),
            ((1, "a", ZERO_ID, 5, None, None), ValueError, "VFSD frame must be a tuple/list of 5 items"),
            (5, TypeError, None),
            ((65536, "a", ZERO_ID, 5, None), ValueError, "frame type out of range"),
            ((-1, "a", ZERO_ID, 5, None), ValueError, "frame type out of range"),
            ((2**63, "a", ZERO_ID, 5, None), OverflowError, None),
            (("1", "a", ZERO_ID, 5, None), TypeError, None),
            ((1, b"a", ZERO_ID, 5, None), TypeError, None),
            ((1, "a", bytes(31), 5, None), ValueError, "frame abs_id must be bytes(32)"),
            ((1, "a", "x" * 32, 5, None), TypeError, "Can't extract `str` to `Vec`"),
            ((1, "a", ZERO_ID, -1, None), OverflowError, None),
            ((1, "a", ZERO_ID, 5, "x"), TypeError, "Can't extract `str` to `Vec`"),
        ]
        for frame, kind, message in cases:
            with self.subTest(frame=frame):
                self.assert_error(kind, message, lambda: VFSDContainer("p", [self.FRAME, frame]))
        self.assert_error(TypeError, None, lambda: VFSDContainer("p", 5))

    def test_endless_frame_is_refused(self):
        import itertools
        self.assert_error(ValueError, "VFSD frame must be a tuple/list of 5 items",
                          lambda: VFSDContainer("p", [itertools.repeat(1)]))

    def test_count_and_updated_ns_checked_when_written(self):
        vfsd = VFSDContainer("p", [self.FRAME], count=2)
        self.assertEqual(vfsd.count, 2)
        self.assert_error(ValueError, WIRE + "VFSD frame count mismatch", vfsd.serialize)
        late = VFSDContainer("p", [(1, "a", ZERO_ID, 2**62, None)])
        self.assert_error(ValueError, WIRE + "vfsd frame updated_ns exceeds 2^62-1", late.serialize)

    def test_conversion_order(self):
        # Named arguments in order, then the frames (without note).
        self.assert_error(TypeError, None, lambda: VFSDContainer(1, [5], count=-1), note="path")
        self.assert_error(OverflowError, None, lambda: VFSDContainer("p", [5], epoch=-1, count=-1), note="epoch")
        self.assert_error(OverflowError, None, lambda: VFSDContainer("p", [5], count=-1), note="count")
        self.assert_error(TypeError, None, lambda: VFSDContainer("p", [5], compression_info=[1]),
                          note="compression_info")
        self.assert_error(TypeError, None, lambda: VFSDContainer("p", [5]))


class FATManifestContainerTest(ErrorAssertions):
    def test_fields_and_bytes(self):
        ids = bytes(range(32)) + bytes(range(32, 64))
        fat = FATManifestContainer(4096, 1024, 2, ids, checksum=b"\xaa" * 16, created_ns=9, version=1)
        self.assertEqual(fat.parts_abs_ids, [bytes(range(32)), bytes(range(32, 64))])
        self.assertEqual(fat.payload, ids)
        self.assertEqual((fat.size, fat.part_size, fat.parts_count, fat.created_ns, fat.version),
                         (4096, 1024, 2, 9, 1))
        self.assertEqual(fat.checksum, b"\xaa" * 16)
        wire = fat.serialize()
        self.assertEqual(wire, bytes.fromhex("0004 01 00 5000 4400 02 10") + b"\xaa" * 16 + b"\x09" + ids)
        back = FATManifestContainer.deserialize(wire)
        self.assertEqual((back.parts_abs_ids, back.checksum, back.compression_info),
                         (fat.parts_abs_ids, fat.checksum, (0, 0, 0, 0)))

    def test_defaults(self):
        fat = FATManifestContainer(10, 1024, 0)
        self.assertEqual((fat.payload, fat.parts_abs_ids, fat.checksum, fat.created_ns, fat.version),
                         (b"", [], None, 0, 0))

    def test_maker_checks(self):
        cases = [
            (dict(checksum=bytes(15)), "checksum must be bytes(16)"),
            (dict(part_size=1023), WIRE + "part_size must be >= 1024 bytes"),
            (dict(payload=bytes(40)), WIRE + "FAT manifest payload length must be divisible by 32"),
        ]
        for change, message in cases:
            args = dict(size=4096, part_size=1024, parts_count=2, payload=bytes(64)) | change
            with self.subTest(change=change):
                self.assert_error(ValueError, message, lambda: FATManifestContainer(**args))

    def test_part_count_checked_when_written(self):
        fat = FATManifestContainer(4096, 1024, 3, bytes(64))
        self.assert_error(ValueError, WIRE + "FAT manifest part count mismatch", fat.serialize)
        empty = FATManifestContainer(0, 1024, 0)
        self.assert_error(ValueError, WIRE + "parts_count must be > 0", empty.serialize)

    def test_argument_notes(self):
        self.assert_error(TypeError, "Can't extract `str` to `Vec`",
                          lambda: FATManifestContainer(1, 1024, 1, checksum="x" * 16), note="checksum")
        self.assert_error(OverflowError, None, lambda: FATManifestContainer(-1, 1, 1), note="size")
        # The checksum length is checked after every argument is read.
        self.assert_error(OverflowError, None,
                          lambda: FATManifestContainer(1, 1024, 1, checksum=b"", compression_info=(0, 0, 0, 300)),
                          note="compression_info")


class DMPContainerTest(ErrorAssertions):
    def test_fields_and_bytes(self):
        dmp = DMPContainer("s", {"a": 1}, version=3, schema_kind=7)
        self.assertEqual(dmp.serialize(), bytes.fromhex("0005 07 0173 03 00 81a16101"))
        self.assertEqual((dmp.schema_name, dmp.schema_kind, dmp.version, dmp.payload), ("s", 7, 3, {"a": 1}))
        back = DMPContainer.deserialize(dmp.serialize())
        self.assertEqual((back.schema_name, back.schema_kind, back.payload), ("s", 7, {"a": 1}))

    def test_refusals(self):
        self.assert_error(ValueError, WIRE + "schema_name must be a non-empty str", lambda: DMPContainer("", 1))
        self.assert_error(OverflowError, "out of range integral type conversion attempted",
                          lambda: DMPContainer("s", 1, schema_kind=256), note="schema_kind")
        # schema_kind is read before the payload, the payload before the schema_name check.
        self.assert_error(OverflowError, None, lambda: DMPContainer("", object(), schema_kind=-1),
                          note="schema_kind")
        self.assert_error(TypeError, "unsupported type for QZ serialization: object",
                          lambda: DMPContainer("", object()))


if __name__ == "__main__":
    unittest.main()
