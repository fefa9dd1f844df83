import errno
import faulthandler
import os
import pathlib
import tempfile
import threading
import unittest

from _qzobjects import FileObject, ITPContainer, TempDataObject, unpack_temp_data_header

ZSTD_DEFAULT = (1, 0, 0, 2)
STORED = (0, 0, 0, 0)
NEEDS_TYPE = "Для данных bytes требуется указать mime_type"


class TempDir(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def write(self, name, content=b"content"):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(content)
        return path


class FromPathTest(TempDir):
    def test_names_and_intypes(self):
        cases = [
            ("report.TXT", "txt"), ("notes.txt", "txt"), ("photo.JPEG", "jpg"), ("page.HtM", "html"),
            ("db.sqlite3", "sqlite"), ("a.b.Png", "png"), ("archive.tar.gz", "bin"), ("Makefile", "bin"),
            (".profile", "bin"), (".txt", "bin"), ("notes.", "bin"), ("x.none", "bin"), ("x.unknown", "bin"),
            ("x.exe", "exe"), ("x.log", "log"),
        ]
        for name, intype in cases:
            with self.subTest(name=name):
                path = self.write(name, name.encode())
                for f in (FileObject.from_path(path), FileObject(path)):
                    self.assertIs(type(f), FileObject)
                    self.assertEqual(f.name, name)
                    self.assertEqual(f.mime_type, intype)
                    self.assertEqual(f.data, name.encode())

    def test_path_forms(self):
        path = self.write("notes.txt", b"abc")

        class Custom:
            def __fspath__(self):
                return path

        # bytes given to the constructor are data; from_path reads them as a path.
        for form in (path, os.fsencode(path), pathlib.Path(path), Custom()):
            with self.subTest(form=type(form).__name__):
                self.assertEqual(FileObject.from_path(path=form).name, "notes.txt")
                if not isinstance(form, bytes):
                    self.assertEqual(FileObject(form).data, b"abc")

    def test_given_type_and_name_replace_the_derived_ones(self):
        path = self.write("notes.TXT", b"hello")
        cases = [
            ({"mime_type": "png"}, "png", "notes.TXT"),
            ({"mime_type": "image/png"}, "image/png", "notes.TXT"),
            ({"mime_type": "none"}, "none", "notes.TXT"),
            ({"name": "other.png"}, "txt", "other.png"),
            ({"mime_type": None, "name": None}, "txt", "notes.TXT"),
        ]
        for kwargs, intype, name in cases:
            with self.subTest(kwargs=kwargs):
                f = FileObject(path, **kwargs)
                self.assertEqual((f.mime_type, f.name, f.data), (intype, name, b"hello"))

    def test_larger_file_arrives_whole(self):
        content = bytes(range(256)) * 4099
        self.assertEqual(FileObject.from_path(self.write("big.bin", content)).data, content)

    def test_unreadable_paths_raise_the_system_error(self):
        missing = os.path.join(self.dir, "missing.txt")
        plain = self.write("plain.txt")
        cases = [
            (missing, errno.ENOENT),
            (self.dir, errno.EISDIR),
            (os.path.join(plain, "inner"), errno.ENOTDIR),
            (missing + "\0x", errno.EINVAL),
        ]
        for path, code in cases:
            expected = f"{os.strerror(code)} (os error {code})"
            for read in (FileObject, FileObject.from_path):
                with self.subTest(path=path, read=read.__name__):
                    with self.assertRaises(OSError) as caught:
                        read(path)
                    self.assertIs(type(caught.exception), OSError)
                    self.assertEqual(caught.exception.args, (expected,))

    def test_not_a_path(self):
        for value in (5, None, 1.5, ["a"]):
            with self.subTest(value=value):
                with self.assertRaises(TypeError) as caught:
                    FileObject(value)
                self.assertIn("os.PathLike", str(caught.exception))
                self.assertFalse(getattr(caught.exception, "__notes__", None))
                with self.assertRaises(TypeError) as caught:
                    FileObject.from_path(value)
                self.assertEqual(caught.exception.__notes__, ["while processing 'path'"])

    @unittest.skipUnless(hasattr(os, "mkfifo"), "needs named pipes")
    def test_the_read_lets_other_threads_run(self):
        # Opening a pipe waits for its writer, a Python thread: holding the interpreter lock
        # through the read would hang here, so a watchdog ends the process instead.
        fifo = os.path.join(self.dir, "pipe.txt")
        os.mkfifo(fifo)
        content = bytes(range(256)) * 1000  # a pipe has no size: the reader grows its buffer

        def write():
            with open(fifo, "wb") as f:
                f.write(content)

        writer = threading.Thread(target=write)
        faulthandler.dump_traceback_later(60, exit=True)
        try:
            writer.start()
            f = FileObject.from_path(fifo)
            writer.join()
        finally:
            faulthandler.cancel_dump_traceback_later()
        self.assertEqual((f.data, f.name, f.mime_type), (content, "pipe.txt", "txt"))


class FromBytesTest(unittest.TestCase):
    def test_constructor_with_data(self):
        cases = [
            (b"<p>", "html", "html"),
            (bytearray(b"<p>"), "html", "html"),
            (b"", "png", "png"),
            (b"x", "image/png", "image/png"),
            (b"x", "PNG", "PNG"),
            (b"x", "unknown", "unknown"),
        ]
        for data, given, intype in cases:
            with self.subTest(data=data, given=given):
                f = FileObject(data, given)
                self.assertEqual((f.data, f.mime_type, f.name), (bytes(data), intype, None))
                self.assertEqual(FileObject(data, mime_type=given, name="n.bin").name, "n.bin")

    def test_data_without_a_type(self):
        for data in (b"x", bytearray(b"x")):
            for kwargs in ({}, {"mime_type": None}, {"name": "a.txt"}):
                with self.subTest(data=data, kwargs=kwargs):
                    with self.assertRaises(ValueError) as caught:
                        FileObject(data, **kwargs)
                    self.assertEqual(str(caught.exception), NEEDS_TYPE)

    def test_type_and_name_must_be_str(self):
        for kwargs, noted in (({"mime_type": 5}, "mime_type"), ({"mime_type": "txt", "name": b"n"}, "name")):
            with self.subTest(kwargs=kwargs):
                with self.assertRaises(TypeError) as caught:
                    FileObject(b"x", **kwargs)
                self.assertEqual(caught.exception.__notes__, [f"while processing '{noted}'"])

    def test_static_constructors(self):
        for make in (FileObject.from_bytes, FileObject.deserialize):
            with self.subTest(make=make.__name__):
                f = make([104, 105], "txt")
                self.assertEqual((f.data, f.mime_type, f.name), (b"hi", "txt", None))
                self.assertEqual(make(data=bytearray(b"ab"), mime_type="png").data, b"ab")
                self.assertEqual(make(b"ab", "image/png").mime_type, "image/png")
                with self.assertRaises(TypeError) as caught:
                    make("hi", "txt")
                self.assertEqual(str(caught.exception), "Can't extract `str` to `Vec`")
                self.assertEqual(caught.exception.__notes__, ["while processing 'data'"])
                with self.assertRaises(OverflowError):
                    make([256], "txt")
                with self.assertRaises(TypeError):
                    make(b"x", None)


class PropertiesTest(unittest.TestCase):
    def test_text(self):
        self.assertEqual(FileObject("héllo".encode(), "txt").text, "héllo")
        for data in (b"\xff", b"ok\xc3", b"\xed\xa0\x80"):
            with self.subTest(data=data):
                with self.assertRaises(ValueError) as caught:
                    FileObject(data, "txt").text
                self.assertEqual(str(caught.exception), "FileObject.text: data is not valid UTF-8")

    def test_values_are_new_copies(self):
        f = FileObject(b"abc", "txt", name="a.txt")
        self.assertEqual(f.data, b"abc")
        self.assertIsNot(f.data, f.data)
        for attribute in ("data", "name", "mime_type", "text"):
            with self.subTest(attribute=attribute):
                with self.assertRaises(AttributeError):
                    setattr(f, attribute, "x")

    def test_class_shape(self):
        self.assertEqual(FileObject.__module__, "qzpyobjects.net.objects")
        self.assertEqual(FileObject.__text_signature__, "(path_or_data, mime_type=None, name=None)")
        for method, signature in (("from_path", "(path)"), ("from_bytes", "(data, mime_type)"),
                                  ("deserialize", "(data, mime_type)"), ("to_tdo", "($self)")):
            with self.subTest(method=method):
                self.assertEqual(getattr(FileObject, method).__text_signature__, signature)
        with self.assertRaises(TypeError):
            type("Sub", (FileObject,), {})


class ReprTest(unittest.TestCase):
    def test_repr(self):
        cases = [
            (None, "html", 5, '<FileObject html (5 bytes)>'),
            ("index.html", "html", 5, '<FileObject "index.html" html (5 bytes)>'),
            ('a"b\\c', "txt", 0, '<FileObject "a\\"b\\\\c" txt (0 bytes)>'),
            ("t\tr\rn\n", "txt", 1, '<FileObject "t\\tr\\rn\\n" txt (1 bytes)>'),
            ("bell\x07del\x7f", "bin", 2, '<FileObject "bell\\u{7}del\\u{7f}" bin (2 bytes)>'),
            # Printable as Python's own str repr judges it: letters and emoji stay, the
            # no-break space, format and line-separator characters are escaped.
            ("café 😀", "png", 3, '<FileObject "café 😀" png (3 bytes)>'),
            ("a\xa0b\u200bc\u2028d\x85", "png", 3,
             '<FileObject "a\\u{a0}b\\u{200b}c\\u{2028}d\\u{85}" png (3 bytes)>'),
        ]
        for name, intype, size, expected in cases:
            with self.subTest(name=name):
                self.assertEqual(repr(FileObject(b"x" * size, intype, name=name)), expected)

    def test_escaping_follows_str_repr(self):
        # Every code point Python's repr leaves unescaped stays as it is here too.
        for code in list(range(0x20, 0x3000, 7)) + [0x1F600, 0xE000, 0xFFFD, 0x10FFFF, 0x0378]:
            c = chr(code)
            if c in '"\\':
                continue
            with self.subTest(code=hex(code)):
                shown = repr(FileObject(b"", "bin", name=c))
                kept = repr(c)[1:-1] == c
                self.assertEqual(shown == f'<FileObject "{c}" bin (0 bytes)>', kept)


class ToTdoTest(TempDir):
    def test_bodies_and_their_compression(self):
        content = b"line of text\n" * 200
        cases = [
            (FileObject.from_path(self.write("notes.TXT", content)), "txt", ZSTD_DEFAULT),
            (FileObject.from_path(self.write("image.png", content)), "png", STORED),
            (FileObject.from_path(self.write("Makefile", content)), "bin", STORED),
            (FileObject(content, "html"), "html", ZSTD_DEFAULT),
            (FileObject(content, "image/png"), "image/png", STORED),
            (FileObject(content, "pdf"), "pdf", STORED),
            (FileObject(content, "wav"), "wav", ZSTD_DEFAULT),
        ]
        for f, intype, compression in cases:
            with self.subTest(intype=intype):
                tdo = f.to_tdo()
                self.assertIs(type(tdo), TempDataObject)
                container = tdo.container
                self.assertIs(type(container), ITPContainer)
                self.assertEqual(container.interpreterType, intype)
                self.assertEqual(container.interpretatorVersion, 0)
                self.assertEqual(container.payload, content)
                wire = tdo.serialize()
                header, _ = unpack_temp_data_header(wire)
                self.assertEqual(header["interpreterType"], intype)
                self.assertEqual(tuple(header["compression_info"]), compression)
                self.assertEqual(ITPContainer.deserialize(wire).payload, content)

    def test_body_shares_nothing_with_the_file(self):
        f = FileObject(b"abc", "txt", name="a.txt")
        first, second = f.to_tdo(), f.to_tdo()
        self.assertIsNot(first, second)
        self.assertEqual(first.serialize(), second.serialize())
        self.assertEqual((f.data, f.name, f.mime_type), (b"abc", "a.txt", "txt"))


if __name__ == "__main__":
    unittest.main()
