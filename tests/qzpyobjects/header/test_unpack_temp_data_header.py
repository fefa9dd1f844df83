import unittest

import _qzobjects
from _qzobjects import (
    DMP_CONTAINER_TYPE,
    DMPContainer,
    FATManifestContainer,
    IncompleteQZFrameError,
    ITPContainer,
    STPContainer,
    VFSDContainer,
    unpack_temp_data_header,
)

WIRE = "invalid wire data: "


class HeaderTest(unittest.TestCase):
    def assert_header(self, data, fields, length):
        header, header_len = unpack_temp_data_header(data)
        self.assertEqual(list(header.items()), list(fields.items()))  # key order included
        self.assertEqual(header_len, length)

    def test_stp(self):
        fields = {"container_type": 2, "interpretatorVersion": 0, "compression_info": (0, 0, 0, 0)}
        self.assert_header(bytes.fromhex("00020000"), fields, 4)
        self.assert_header(bytes.fromhex("00020000 c0 ff ff"), fields, 4)
        fields["compression_info"] = (1, 0, 0, 0)
        self.assert_header(bytes.fromhex("00020080"), fields, 4)
        self.assert_header(bytes.fromhex("0002 4001 ff"),
                           {"container_type": 2, "interpretatorVersion": 1, "compression_info": (1, 1, 15, 3)}, 5)

    def test_itp_interpreter_types(self):
        cases = [
            ("0001 002c 0000", "png", 6),
            ("0001 0064 0000", 100, 6),
            ("0001 0047 0000", "pem", 6),
            ("0001 0048 0000", 72, 6),
            ("0001 0001 03616263 0000", "abc", 10),
            ("0001 0001 00 0000", "", 7),
        ]
        for hex_text, interpreter, length in cases:
            with self.subTest(hex_text=hex_text):
                fields = {"container_type": 1, "interpreterType": interpreter, "interpretatorVersion": 0,
                          "compression_info": (0, 0, 0, 0)}
                self.assert_header(bytes.fromhex(hex_text), fields, length)

    def test_vfsd(self):
        data = VFSDContainer("dir", [(1, "a", bytes(32), 5, None)], version=1, created_ns=2, updated_ns=3,
                             epoch=4).serialize()
        fields = {"container_type": 3, "version": 1, "path": "dir", "count": 1, "created_ns": 2, "updated_ns": 3,
                  "epoch": 4, "compression_info": (0, 0, 0, 0)}
        self.assert_header(data, fields, 12)

    def test_fat_checksum_as_read(self):
        base = {"container_type": 4, "version": 0, "size": 4096, "part_size": 1024, "parts_count": 2}
        with_sum = FATManifestContainer(4096, 1024, 2, bytes(64), checksum=b"\x01" * 16, created_ns=7).serialize()
        self.assert_header(with_sum, base | {"checksum": b"\x01" * 16, "created_ns": 7,
                                             "compression_info": (0, 0, 0, 0)}, 27)
        no_sum = FATManifestContainer(4096, 1024, 2, bytes(64)).serialize()
        self.assert_header(no_sum, base | {"checksum": None, "created_ns": 0, "compression_info": (0, 0, 0, 0)}, 11)
        odd = bytes.fromhex("0004 00 00 5000 4400 02 03 aabbcc 00")
        self.assert_header(odd, base | {"checksum": bytes.fromhex("aabbcc"), "created_ns": 0,
                                        "compression_info": (0, 0, 0, 0)}, 14)

    def test_dmp(self):
        data = DMPContainer("schema", [1], version=9, schema_kind=3).serialize()
        fields = {"container_type": 5, "schema_kind": 3, "schema_name": "schema", "version": 9,
                  "interpretatorVersion": 9, "compression_info": (0, 0, 0, 0)}
        self.assert_header(data, fields, 12)
        self.assertEqual(unpack_temp_data_header(data)[0]["container_type"], DMP_CONTAINER_TYPE)

    def test_header_length_is_the_payload_offset(self):
        cases = [
            (STPContainer({"a": 1}), _qzobjects.msgpack_encode({"a": 1})),
            (ITPContainer("abc", b"xyz", 0, (0, 0, 0, 0)), b"xyz"),
            (DMPContainer("s", "v"), _qzobjects.msgpack_encode("v")),
        ]
        for container, payload in cases:
            with self.subTest(kind=container.kind):
                data = container.serialize()
                _, length = unpack_temp_data_header(data)
                self.assertEqual(data[length:], payload)

    def test_truncated_is_incomplete(self):
        full = [
            bytes.fromhex("00020000"),
            bytes.fromhex("0001 0001 03616263 0000"),
            VFSDContainer("dir", None, created_ns=300).serialize(),
            FATManifestContainer(4096, 1024, 2, bytes(64), checksum=bytes(16)).serialize()[:27],
            DMPContainer("schema", None).serialize()[:-1],
        ]
        for data in full:
            for cut in range(len(data)):
                with self.subTest(data=data.hex(), cut=cut):
                    with self.assertRaises(IncompleteQZFrameError) as cm:
                        unpack_temp_data_header(data[:cut])
                    self.assertEqual(str(cm.exception), "truncated wire buffer")
                    self.assertEqual(cm.exception.args, ("truncated wire buffer",))
            unpack_temp_data_header(data)

    def test_invalid_is_plain_value_error(self):
        cases = [
            ("0009", "unsupported container type"),
            ("0000 00", "unsupported container type"),
            ("0001 0000 0000", "ITP interpretator type 0 is invalid"),
            ("0004 00 00 00 4000 00", "FAT part_size must be >= 1024 bytes"),
            ("0003 00 00 01 ff", "invalid utf-8"),
        ]
        for hex_text, reason in cases:
            with self.subTest(hex_text=hex_text):
                with self.assertRaises(ValueError) as cm:
                    unpack_temp_data_header(bytes.fromhex(hex_text))
                self.assertIs(type(cm.exception), ValueError)
                self.assertEqual(str(cm.exception), WIRE + reason)

    def test_argument(self):
        class B(bytes):
            pass

        self.assertEqual(unpack_temp_data_header(data=B(bytes.fromhex("00020000")))[1], 4)
        for data in (bytearray(b"\x00\x02\x00\x00"), "0002", None, memoryview(b"\x00\x02\x00\x00")):
            with self.subTest(data=type(data).__name__):
                with self.assertRaises(TypeError) as cm:
                    unpack_temp_data_header(data)
                self.assertEqual(cm.exception.__notes__, ["while processing 'data'"])
        self.assertEqual(unpack_temp_data_header.__text_signature__, "(data)")


class ExceptionTypeTest(unittest.TestCase):
    def test_type(self):
        self.assertEqual(IncompleteQZFrameError.__bases__, (ValueError,))
        self.assertEqual(IncompleteQZFrameError.__module__, "_qzobjects")
        self.assertEqual(IncompleteQZFrameError.__qualname__, "IncompleteQZFrameError")
        self.assertIn("ValueError", IncompleteQZFrameError.__doc__)
        with self.assertRaises(ValueError):
            unpack_temp_data_header(b"")

    def test_module_order_and_constant(self):
        names = _qzobjects.__all__
        i = names.index("unpack_temp_data_header")
        self.assertEqual(names[i:i + 3], ["unpack_temp_data_header", "IncompleteQZFrameError", "DMP_CONTAINER_TYPE"])
        self.assertIs(type(DMP_CONTAINER_TYPE), int)
        self.assertEqual(DMP_CONTAINER_TYPE, 5)


if __name__ == "__main__":
    unittest.main()
