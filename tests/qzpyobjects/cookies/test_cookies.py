import random
import unittest

from _qzobjects import Cookies, DictView

# {"a": 1} as one fdmap extension value: count 1, key "a" at offset 0, the value 1.
A1_FDMAP = bytes.fromhex("C7 05 1E 01 A1 61 00 01")


class EmptyTest(unittest.TestCase):
    def test_no_cookies(self):
        for c in (Cookies(), Cookies({}), Cookies(None), Cookies(source=None)):
            with self.subTest(c=c):
                self.assertEqual(len(c), 0)
                self.assertEqual(c.keys(), [])
                self.assertEqual(list(c), [])
                self.assertIsNone(c.wire_bytes())
                self.assertEqual(c.to_dict(), {})
                self.assertEqual(repr(c), "Cookies({})")
                self.assertEqual(c.get("a", 5), 5)
                self.assertIsNone(c.get("a"))
                self.assertIsNone(c.field("a"))
                self.assertNotIn("a", c)
                with self.assertRaises(KeyError) as cm:
                    c["a"]
                self.assertEqual(cm.exception.args, ("a",))
                self.assertEqual(repr(c.view()), "DictView({})")


class ConstructionTest(unittest.TestCase):
    def test_dict_written_as_fdmap(self):
        self.assertEqual(Cookies({"a": 1}).wire_bytes(), A1_FDMAP)

    def test_copy_shares_bytes_then_evolves_alone(self):
        source = Cookies({"a": 1})
        copy = Cookies(source)
        self.assertEqual(copy.wire_bytes(), source.wire_bytes())
        copy.set("b", 2)
        self.assertEqual(source.to_dict(), {"a": 1})
        self.assertEqual(copy.to_dict(), {"a": 1, "b": 2})

    def test_other_sources_refused_without_note(self):
        for source in (Cookies().view(), [("a", 1)], "a=1", b"\x80", 0):
            with self.subTest(source=source):
                with self.assertRaises(TypeError) as cm:
                    Cookies(source)
                self.assertEqual(str(cm.exception), "cookies must be a dict, Cookies or None")
                self.assertFalse(hasattr(cm.exception, "__notes__"))

    def test_value_errors_raised_unchanged(self):
        with self.assertRaises(TypeError) as cm:
            Cookies({"a": object()})
        self.assertEqual(str(cm.exception), "unsupported type for QZ serialization: object")
        self.assertFalse(hasattr(cm.exception, "__notes__"))

    def test_dict_subclass_read_through_the_dict_protocol(self):
        class Odd(dict):
            def items(self):
                raise AssertionError("items")

            def __iter__(self):
                raise AssertionError("iter")

        self.assertEqual(Cookies(Odd(a=1)).wire_bytes(), A1_FDMAP)

    def test_dict_changed_during_conversion_is_a_fault(self):
        # A str subclass is read through its __str__, which can change the dict being walked.
        def run(change):
            d = {}

            class Changing(str):
                def __str__(self):
                    change(d)
                    return "x"

            d["a"] = Changing("v")
            d["b"] = 1
            with self.assertRaises(BaseException) as cm:
                Cookies(d)
            self.assertEqual(type(cm.exception).__name__, "PanicException")
            self.assertNotIsInstance(cm.exception, Exception)
            return str(cm.exception)

        self.assertEqual(run(lambda d: d.update(c=1)), "dictionary changed size during iteration")
        self.assertEqual(run(lambda d: (d.pop("a"), d.update(c=1))), "dictionary keys changed during iteration")

    def test_keys_of_other_kinds(self):
        c = Cookies({1: "x", "b": 2})
        self.assertEqual(len(c), 1)
        self.assertEqual(c.keys(), ["b"])
        self.assertEqual(c.to_dict(), {1: "x", "b": 2})
        self.assertNotIn("1", c)
        for attempt in (lambda: c[1], lambda: 1 in c, lambda: c.get(1), lambda: c.view()[1]):
            with self.assertRaises(TypeError) as cm:
                attempt()
            self.assertEqual(str(cm.exception), "'int' object is not an instance of 'str'")
            self.assertEqual(cm.exception.__notes__, ["while processing 'key'"])

    def test_unhashable_key_raises_from_whole_map_readers(self):
        c = Cookies({(1, 2): "x", "a": 1})  # the tuple comes back as a list
        self.assertEqual(c.keys(), ["a"])
        self.assertEqual(c["a"], 1)
        for reader in (c.to_dict, lambda: repr(c), lambda: c == {}, c.view().to_value):
            with self.assertRaises(TypeError) as cm:
                reader()
            self.assertEqual(str(cm.exception), "unhashable type: 'list'")


class ReadTest(unittest.TestCase):
    def setUp(self):
        self.c = Cookies({"a": 1, "n": None, "m": {"x": [1, 2], "y": {"z": b"\x00"}}, "t": "text"})

    def test_single_keys(self):
        c = self.c
        self.assertEqual(c["m"], {"x": [1, 2], "y": {"z": b"\x00"}})
        self.assertEqual(c.field("t"), "text")
        self.assertIsNone(c.get("n", 5))  # a stored None is a value, not an absent key
        self.assertIn("n", c)
        self.assertEqual(c.get(key="zz", default=7), 7)

    def test_listings(self):
        c = self.c
        self.assertEqual(c.keys(), ["a", "n", "m", "t"])
        self.assertEqual(list(c), ["a", "n", "m", "t"])
        self.assertEqual(len(c), 4)
        self.assertEqual(repr(c), "Cookies(%r)" % (c.to_dict(),))
        self.assertEqual(c.view().to_value(), c.to_dict())
        self.assertEqual(c.view().keys(), c.keys())
        self.assertEqual(len(c.view()), 4)
        self.assertEqual(list(c.view()), c.keys())

    def test_iteration_visits_the_keys_present_when_it_began(self):
        c = Cookies({"a": 1, "b": 2})
        seen = []
        for k in c:
            seen.append(k)
            c.set(k + "x", 1)
        self.assertEqual(seen, ["a", "b"])
        self.assertEqual(c.keys(), ["a", "b", "ax", "bx"])

    def test_item_assignment_refused(self):
        c = Cookies({"a": 1})
        with self.assertRaises(TypeError):
            c["a"] = 2
        with self.assertRaises(TypeError):
            del c["a"]
        with self.assertRaises(TypeError):
            c.view()["a"] = 2


class TypedGetterTest(unittest.TestCase):
    def test_each_getter_answers_only_for_its_kinds(self):
        v = Cookies({"s": "x", "i": 7, "big": 2**70, "t": True, "f": 1.5, "b": b"\x01", "l": [1], "m": {"k": 1},
                     "n": None}).view()
        D = object()
        cases = [
            ("get_str", "s", "x"), ("get_str", "i", D),
            ("get_int", "i", 7), ("get_int", "big", 2**70), ("get_int", "t", D), ("get_int", "f", D),
            ("get_bool", "t", True), ("get_bool", "i", D),
            ("get_float", "f", 1.5), ("get_float", "i", D),
            ("get_bytes", "b", b"\x01"), ("get_bytes", "s", D),
            ("get_map", "m", {"k": 1}), ("get_map", "l", D), ("get_map", "s", D),
            ("get_str", "missing", D), ("get_map", "n", D),
        ]
        for getter, key, expected in cases:
            with self.subTest(getter=getter, key=key):
                result = getattr(v, getter)(key, D)
                if expected is D:
                    self.assertIs(result, D)
                else:
                    self.assertEqual(result, expected)
                    self.assertIs(type(result), type(expected))
                self.assertIsNone(getattr(v, getter)("missing"))

    def test_get_path(self):
        v = Cookies({"a": "str", "qz": {"origin": "o", "deep": {"k": [1]}}}).view()
        self.assertEqual(v.get_path(["qz", "origin"]), "o")
        self.assertEqual(v.get_path(("qz", "deep", "k")), [1])
        self.assertEqual(v.get_path(["qz"]), {"origin": "o", "deep": {"k": [1]}})
        for path in ([], ["a", "b"], ["qz", "missing"], ["missing", "x"], ["qz", "origin", "x"]):
            with self.subTest(path=path):
                self.assertEqual(v.get_path(path, 9), 9)
                self.assertIsNone(v.get_path(path))
        with self.assertRaises(TypeError) as cm:
            v.get_path("qz")
        self.assertEqual(str(cm.exception), "Can't extract `str` to `Vec`")
        self.assertEqual(cm.exception.__notes__, ["while processing 'path'"])


class EditTest(unittest.TestCase):
    def test_set_appends_or_replaces_in_place(self):
        c = Cookies({"a": 1})
        self.assertIsNone(c.set("b", [1, 2]))
        self.assertEqual(c.keys(), ["a", "b"])
        self.assertEqual(c.wire_bytes(), bytes.fromhex("C7 0B 1E 02 A1 61 00 A1 62 01 01 92 01 02"))
        c.splice_set("a", "z")
        self.assertEqual(c.to_dict(), {"a": "z", "b": [1, 2]})
        self.assertEqual(c.wire_bytes(), Cookies({"a": "z", "b": [1, 2]}).wire_bytes())

    def test_set_path(self):
        c = Cookies()
        c.set_path(["qz", "origin"], "o")
        self.assertEqual(c.view().get_path(["qz", "origin"]), "o")
        self.assertEqual(c.wire_bytes(), Cookies({"qz": {"origin": "o"}}).wire_bytes())
        c = Cookies({"qz": 5, "b": 1})
        c.set_path(("qz", "origin"), "o")
        self.assertEqual(c.to_dict(), {"qz": {"origin": "o"}, "b": 1})
        c.set_path(["b"], 2)
        self.assertEqual(c.to_dict(), {"qz": {"origin": "o"}, "b": 2})

    def test_failed_edits_leave_the_bytes(self):
        c = Cookies({"a": 1})
        before = c.wire_bytes()
        cases = [
            (lambda: c.set_path([], 1), ValueError, "invalid wire data: set_path: empty path", None),
            (lambda: c.set_path("qz", 1), TypeError, "Can't extract `str` to `Vec`", ["while processing 'path'"]),
            (lambda: c.set_path(["qz", 1], 1), TypeError, "'int' object is not an instance of 'str'",
             ["while processing 'path'"]),
            (lambda: c.set("b", object()), TypeError, "unsupported type for QZ serialization: object", None),
            (lambda: c.set(2, 1), TypeError, "'int' object is not an instance of 'str'", ["while processing 'key'"]),
            (lambda: c.set_path(["qz", "x"], {1, 2}), TypeError, "unsupported type for QZ serialization: set", None),
        ]
        for attempt, kind, message, notes in cases:
            with self.subTest(message=message):
                with self.assertRaises(kind) as cm:
                    attempt()
                self.assertEqual(str(cm.exception), message)
                self.assertEqual(getattr(cm.exception, "__notes__", None), notes)
                self.assertEqual(c.wire_bytes(), before)

    def test_view_is_a_snapshot(self):
        c = Cookies({"a": 1})
        v = c.view()
        c.set("z", 1)
        self.assertNotIn("z", v)
        self.assertIn("z", c)
        self.assertEqual(v.to_value(), {"a": 1})


class EqualityTest(unittest.TestCase):
    def test_equality(self):
        self.assertTrue(Cookies({"a": 1}) == {"a": 1})
        self.assertTrue({"a": 1} == Cookies({"a": 1}))
        self.assertFalse(Cookies({"a": 1}) != Cookies({"a": 1}))
        self.assertTrue(Cookies({"a": 1}) != Cookies({"a": 2}))
        self.assertTrue(Cookies() == Cookies({}))
        self.assertFalse(Cookies({"a": 1}) == [("a", 1)])
        # Equal content in other bytes: entries in another order still make equal dicts.
        self.assertEqual(Cookies({"a": 1, "b": 2}), Cookies({"b": 2, "a": 1}))

    def test_ordering_and_hash_refused(self):
        with self.assertRaises(TypeError):
            Cookies() < Cookies()
        with self.assertRaises(TypeError):
            Cookies() >= {}
        with self.assertRaises(TypeError):
            hash(Cookies())

    def test_views_compare_by_identity(self):
        c = Cookies({"a": 1})
        v = c.view()
        self.assertEqual(v, v)
        self.assertNotEqual(v, c.view())
        self.assertEqual(hash(v), hash(v))


class ClassShapeTest(unittest.TestCase):
    def test_signatures_and_names(self):
        self.assertEqual(Cookies.__module__, "qzpyobjects.net.objects")
        self.assertEqual(DictView.__module__, "qzpyobjects.net.objects")
        self.assertEqual(Cookies.__text_signature__, "(source=None)")
        self.assertIsNone(DictView.__text_signature__)
        signatures = {
            Cookies.field: "($self, key)", Cookies.get: "($self, key, default=None)",
            Cookies.set: "($self, key, value)", Cookies.splice_set: "($self, key, value)",
            Cookies.set_path: "($self, path, value)", Cookies.view: "($self)", Cookies.wire_bytes: "($self)",
            Cookies.keys: "($self)", Cookies.to_dict: "($self)",
            DictView.get_path: "($self, path, default=None)", DictView.to_value: "($self)",
        }
        for name in ("get", "get_str", "get_int", "get_map", "get_bytes", "get_bool", "get_float"):
            signatures[getattr(DictView, name)] = "($self, key, default=None)"
        for method, signature in signatures.items():
            with self.subTest(method=method):
                self.assertEqual(method.__text_signature__, signature)

    def test_not_constructible_or_subclassable(self):
        with self.assertRaises(TypeError):
            DictView()
        for cls in (Cookies, DictView):
            with self.assertRaises(TypeError):
                type("Sub", (cls,), {})
        with self.assertRaises(AttributeError):
            Cookies().extra = 1

    def test_binding_errors(self):
        with self.assertRaises(TypeError) as cm:
            Cookies().get()
        self.assertEqual(str(cm.exception), "Cookies.get() missing 1 required positional argument: 'key'")
        with self.assertRaises(TypeError) as cm:
            Cookies({}, {})
        self.assertEqual(str(cm.exception), "Cookies.__new__() takes from 0 to 1 positional arguments but 2 were given")


def random_value(rng, depth=0):
    kinds = ["none", "bool", "int", "float", "str", "bytes"] + (["list", "dict"] if depth < 3 else [])
    kind = rng.choice(kinds)
    if kind == "none":
        return None
    if kind == "bool":
        return rng.random() < 0.5
    if kind == "int":
        return rng.choice([rng.randint(-40, 200), rng.randint(-2**63, 2**64 - 1), rng.randint(-2**80, 2**80)])
    if kind == "float":
        return rng.uniform(-1e6, 1e6)
    if kind == "str":
        return "".join(rng.choice("aé€😀 ") for _ in range(rng.randint(0, 40)))
    if kind == "bytes":
        return rng.randbytes(rng.randint(0, 300))
    if kind == "list":
        return [random_value(rng, depth + 1) for _ in range(rng.randint(0, 4))]
    return random_dict(rng, depth + 1)


def random_dict(rng, depth=0):
    size = rng.choice([0, 1, 3, 15, 16, 40])
    return {"k%d" % rng.randint(0, 60): random_value(rng, depth) for _ in range(size)}


class PropertyTest(unittest.TestCase):
    """Writers are canonical, so an edit must give exactly the bytes of the edited dict written
    anew: every untouched field comes out byte for byte."""

    def test_round_trip_and_edits(self):
        rng = random.Random(20261212)
        for _ in range(300):
            d = random_dict(rng)
            c = Cookies(d)
            self.assertEqual(c.to_dict(), d)
            self.assertEqual(c.keys(), list(d))

            key = rng.choice(list(d) + ["new"])
            value = random_value(rng)
            c.set(key, value)
            expected = dict(d)
            expected[key] = value
            self.assertEqual(c.wire_bytes(), Cookies(expected).wire_bytes())

            outer = rng.choice(list(expected) + ["fresh"])
            nested = dict(expected[outer]) if isinstance(expected.get(outer), dict) else {}
            inner = rng.choice(["k1", "k2", "k3"] + list(nested))
            value = random_value(rng)
            c.set_path([outer, inner], value)
            nested[inner] = value
            expected[outer] = nested
            self.assertEqual(c.wire_bytes(), Cookies(expected).wire_bytes())
            self.assertEqual(c.to_dict(), expected)


if __name__ == "__main__":
    unittest.main()
