import unittest

from _qzobjects import CommandObject


class ConstructionTest(unittest.TestCase):
    def test_values_kept(self):
        for value in (True, False, 0, 200, 2**64 - 1, "ok", "qz:app:404", b"", b"\xff"):
            with self.subTest(value=value):
                self.assertEqual(CommandObject(value).value, value)
                self.assertIs(type(CommandObject(value).value), type(value))

    def test_refused(self):
        for value in (1.5, None, bytearray(b"x"), [], object()):
            with self.subTest(value=value):
                with self.assertRaises(TypeError) as cm:
                    CommandObject(value)
                self.assertEqual(str(cm.exception), "Command must be str, int, bool or bytes")
                self.assertFalse(hasattr(cm.exception, "__notes__"))
        for value in (-1, 2**64):
            with self.assertRaises(OverflowError):
                CommandObject(value)

    def test_str_subclass_uses_str(self):
        class S(str):
            def __str__(self):
                return "qz:app:ok"

        self.assertEqual(CommandObject(S("x")).value, "qz:app:ok")

    def test_lone_surrogate_becomes_replacement(self):
        self.assertEqual(CommandObject("a\ud800").value, "a\ufffd\ufffd\ufffd")


class BehaviourTest(unittest.TestCase):
    def test_ok_and_bool(self):
        cases = [(200, True), (201, False), (0, False), ("qz:app:ok", True), ("ok", True), ("200", False),
                 ("OK", False), (":200", True), (b"", False), (b"x", True), (True, True), (False, False)]
        for value, ok in cases:
            with self.subTest(value=value):
                self.assertIs(CommandObject(value).ok, ok)
                self.assertIs(bool(CommandObject(value)), ok)

    def test_text_form(self):
        cases = [(404, "qz:error:404"), (False, "qz:error:false"), (True, "ok"), (200, "ok"),
                 ("qz:app:404", "qz:app:404"), (b"\xff", "\ufffd")]
        for value, text in cases:
            with self.subTest(value=value):
                self.assertEqual(str(CommandObject(value)), text)

    def test_serializable(self):
        self.assertIs(CommandObject("ok").serializable(), True)
        self.assertEqual(CommandObject("ok").value, "ok")
        self.assertEqual(CommandObject("okay").serializable(), "okay")
        self.assertEqual(CommandObject(1).serializable(), 1)

    def test_is_registry_path(self):
        cases = [
            ("qz:app:404", ["app", "NotFound"], True), ("qz:app:404", ["NotFound"], True),
            ("qz:app:404", ["app"], True), ("qz:app:404", ["transport"], False),
            ("qz:app:404", [], True), ("qz:transport:0", ("NoResponse",), True),
            ("qz:qz:tps:dnf", ["qz", "Types"], False), ("qz:qz:tps:dnf", ["qz"], True),
            ("qz:qz:avl:nex:api", ["qz", "availability", "Nexus"], False),
            ("qz:qz:avl:nex:api", ["qz", "availability"], True),
            ("ok", ["ok"], False), (True, ["ok"], True), (1, ["ok"], True), (True, [], True),
            (b"qz:app:404", ["app"], False),
            ("qz:qz:avl:us", ["qz", "layer", "UserShield"], True),
            ("qz:qz:lyr:us", ["qz", "layer", "UserShield"], False),
        ]
        for value, path, expected in cases:
            with self.subTest(value=value, path=path):
                self.assertIs(CommandObject(value).is_(path), expected)

    def test_equality(self):
        self.assertTrue(CommandObject(True) == CommandObject(1))
        self.assertTrue(CommandObject("ok") == "ok")
        self.assertTrue("ok" == CommandObject("ok"))
        self.assertFalse(CommandObject(b"x") == "x")
        self.assertTrue(CommandObject(b"x") != "x")
        with self.assertRaises(TypeError):
            CommandObject(1) < CommandObject(2)
        with self.assertRaises(TypeError):
            hash(CommandObject(1))

    def test_repr(self):
        self.assertEqual(repr(CommandObject(b"a")), "CommandObject(b'a')")
        self.assertEqual(repr(CommandObject("ok")), "CommandObject('ok')")


if __name__ == "__main__":
    unittest.main()
