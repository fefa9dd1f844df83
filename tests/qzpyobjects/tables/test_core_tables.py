import os
import tempfile
import unittest

from _qzobjects import FileObject, _core_tables, unpack_temp_data_header

KEYS = [
    "qz_core_domains", "qz_sys_domains", "qz_domains", "base_transport", "base_method", "base_route",
    "common_transports", "common_methods", "common_routes", "common_dataTypes", "common_compressTypes",
    "common_inTypes", "in_types_compression", "legacy_mime_to_intype", "legacy_intype_to_mime",
    "file_extension_to_intype", "zvis_object_types", "zvis_ranges", "zvis_object_id_start",
    "zvis_object_id_end", "zvis_object_types_str_to_int", "zvis_max_object_id",
]

STORED_CODES = {12, *range(42, 50), *range(51, 63), 65, 66, 68, 70}
EXTRA_EXTENSIONS = {"htm": "html", "cc": "cpp", "cxx": "cpp", "hh": "hpp", "hxx": "hpp", "kts": "kt",
                    "bash": "sh", "gql": "graphql", "s": "asm", "o": "obj", "jpeg": "jpg", "jpe": "jpg",
                    "tiff": "tif", "sqlite3": "sqlite"}


class ShapeTest(unittest.TestCase):
    def setUp(self):
        self.t = _core_tables()

    def test_keys_in_order(self):
        self.assertEqual(list(self.t), KEYS)

    def test_every_call_builds_a_new_dict(self):
        other = _core_tables()
        self.assertEqual(self.t, other)
        self.assertIsNot(self.t, other)
        for key in KEYS:
            if isinstance(self.t[key], dict):
                self.assertIsNot(self.t[key], other[key], key)
        self.t["common_methods"]["get"] = 99
        self.t["common_inTypes"].clear()
        del self.t["base_route"]
        fresh = _core_tables()
        self.assertEqual(fresh, other)
        self.assertEqual(fresh["common_methods"]["get"], 0)

    def test_small_tables(self):
        t = self.t
        self.assertEqual(t["qz_core_domains"], ("core", "zv", "zvis", "abs"))
        self.assertEqual(t["qz_sys_domains"], ("qz", "sys"))
        self.assertEqual(t["qz_domains"], ("com", "net", "gov"))
        self.assertEqual((t["base_transport"], t["base_method"], t["base_route"]), ("qz:quik:real", "get", "api"))
        self.assertEqual(list(t["common_transports"].items()), [("qz:quik:dev", 0), ("qz:raw:dev", 1), ("qz:quik:net", 2)])
        self.assertEqual(list(t["common_methods"].items()),
                         [("get", 0), ("post", 1), ("put", 2), ("delete", 3), ("patch", 4), ("qz:sys", 7), ("del", 8)])
        self.assertEqual(t["common_routes"], {"qz:net": 0})
        self.assertEqual(list(t["common_dataTypes"].items()),
                         [("static", 1), ("api", 2), ("img", 3), ("fat", 4), ("stream", 5)])
        self.assertEqual(list(t["common_compressTypes"].items()), [("none", 0), ("zstd", 1)])
        self.assertEqual(list(t["zvis_object_types"].items()),
                         [(0, "vok"), (2, "user"), (3, "company"), (4, "project"), (5, "product"), (6, "service"),
                          (7, "doo"), (8, "federation"), (9, "region"), (255, "freenet")])
        self.assertEqual(t["zvis_ranges"], {8: (2000, 3000), 9: (100000, 4295067296)})
        self.assertEqual(t["zvis_object_id_start"], 100000)
        self.assertEqual(t["zvis_object_id_end"], 281474976710656)
        self.assertEqual(list(t["zvis_object_types_str_to_int"].items()),
                         [(name, code) for code, name in t["zvis_object_types"].items()])
        self.assertEqual(t["zvis_max_object_id"], {9: 4294967296})

    def test_vocabulary_sizes_and_spot_values(self):
        t = self.t
        sizes = {"common_inTypes": 72, "in_types_compression": 70, "legacy_mime_to_intype": 83,
                 "legacy_intype_to_mime": 70, "file_extension_to_intype": 84}
        for key, size in sizes.items():
            self.assertEqual(len(t[key]), size, key)
        intypes = t["common_inTypes"]
        self.assertEqual(list(intypes.values()), list(range(72)))
        self.assertEqual([intypes[n] for n in ("none", "unknown", "html", "txt", "png", "pem")], [0, 1, 2, 9, 44, 71])
        self.assertEqual(t["legacy_mime_to_intype"]["image/vnd.microsoft.icon"], "ico")
        self.assertEqual(t["legacy_mime_to_intype"]["text/x-pem-file"], "pem")
        self.assertEqual(t["legacy_intype_to_mime"]["ico"], "image/x-icon")
        self.assertEqual(t["file_extension_to_intype"]["jpe"], "jpg")
        self.assertEqual(t["in_types_compression"][50], (1, 0, 0, 2))
        self.assertEqual(t["in_types_compression"][44], (0, 0, 0, 0))
        self.assertNotIn(0, t["common_dataTypes"].values())
        self.assertFalse({5, 6} & set(t["common_methods"].values()))

    def test_rules_of_the_derived_tables(self):
        t = self.t
        names = list(t["common_inTypes"])
        nameable = names[2:]
        self.assertEqual(list(t["in_types_compression"]), list(range(2, 72)))
        for code, info in t["in_types_compression"].items():
            self.assertEqual(info, (0, 0, 0, 0) if code in STORED_CODES else (1, 0, 0, 2), code)
        # One MIME type per inType in code order: the first one the MIME table lists for it.
        self.assertEqual(list(t["legacy_intype_to_mime"]), nameable)
        for intype, mime in t["legacy_intype_to_mime"].items():
            first = next(m for m, i in t["legacy_mime_to_intype"].items() if i == intype)
            self.assertEqual(mime, first, intype)
        self.assertEqual(set(t["legacy_mime_to_intype"].values()), set(nameable))
        # Every name maps from itself in code order, each alias right after its target.
        expected = []
        for name in nameable:
            expected.append((name, name))
            expected += [(alias, target) for alias, target in EXTRA_EXTENSIONS.items() if target == name]
        self.assertEqual(list(t["file_extension_to_intype"].items()), expected)


class AgreementTest(unittest.TestCase):
    """The tables are the ones the core reads: files and bytes get the inTypes they list."""

    def test_every_extension_gives_its_intype(self):
        table = _core_tables()["file_extension_to_intype"]
        with tempfile.TemporaryDirectory() as folder:
            for extension, intype in table.items():
                for spelled in (extension, extension.upper()):
                    path = os.path.join(folder, "f." + spelled)
                    with open(path, "wb") as f:
                        f.write(b"x")
                    with self.subTest(extension=spelled):
                        self.assertEqual(FileObject.from_path(path).mime_type, intype)
                    os.remove(path)

    def test_intype_names_and_compression_defaults(self):
        t = _core_tables()
        for name, code in t["common_inTypes"].items():
            with self.subTest(name=name):
                wire = FileObject(b"payload " * 64, name).to_tdo().serialize()
                header, _ = unpack_temp_data_header(wire)
                self.assertEqual(header["interpreterType"], name)
                # "none" and "unknown" are names only: given as a type they stay custom names,
                # which are stored as they are.
                self.assertEqual(wire[2:4], (code if code >= 2 else 1).to_bytes(2, "big"))
                self.assertEqual(tuple(header["compression_info"]), t["in_types_compression"].get(code, (0, 0, 0, 0)))


if __name__ == "__main__":
    unittest.main()
