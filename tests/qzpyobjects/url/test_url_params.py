import collections
import ctypes
import gc
import math
import unittest

from _qzobjects import Url


class Key(str):
    pass


class Weird:
    def __repr__(self):
        return "<weird>"


class LiveViewTest(unittest.TestCase):
    def test_edits_reach_the_url_and_every_view(self):
        u = Url("qz://h/?x=1")
        first, second = u.params, u.params
        self.assertIsNot(first, second)
        first["x"] = 2
        self.assertEqual(u.toString(), "qz://h/?x=2")
        self.assertEqual(second["x"], 2)
        u.setUrl("qz://h/?y=3")
        self.assertEqual(first.items(), [("y", 3)])
        u.params = {"z": None}
        self.assertEqual(second.keys(), ["z"])

    def test_view_keeps_its_url_alive(self):
        view = Url("qz://h/?a=1").params
        gc.collect()
        view["b"] = 2
        self.assertEqual(view.items(), [("a", 1), ("b", 2)])

    def test_order_replace_append_delete(self):
        u = Url("qz://h/?a=1&b=2&c=3")
        p = u.params
        p["b"] = "x"
        p["d"] = 4
        self.assertEqual(p.keys(), ["a", "b", "c", "d"])
        del p["a"]
        del p["c"]
        self.assertEqual(p.items(), [("b", "x"), ("d", 4)])
        self.assertEqual(u.toString(), "qz://h/?b=x&d=4")
        self.assertEqual((len(p), list(p)), (2, ["b", "d"]))
        self.assertEqual(("b" in p, "a" in p, "B" in p, Key("d") in p), (True, False, False, True))

    def test_iteration_takes_a_snapshot(self):
        p = Url("qz://h/?a&b&c").params
        seen = []
        for key in p:
            seen.append(key)
            del p[key]
            p[key + "2"] = 1
        self.assertEqual(seen, ["a", "b", "c"])
        self.assertEqual(p.keys(), ["a2", "b2", "c2"])

    def test_get(self):
        p = Url("qz://h/?a=1&n").params
        self.assertEqual(p.get("a"), 1)
        self.assertIsNone(p.get("n", "fallback"))  # present with the None value
        self.assertIsNone(p.get("zz"))
        self.assertEqual(p.get("zz", 7), 7)
        self.assertEqual(p.get(key="zz", default=[1]), [1])

    def test_missing_keys(self):
        p = Url("qz://h/?a=1").params
        for action in (lambda: p["nope"], lambda: p.__delitem__("nope")):
            with self.assertRaises(KeyError) as cm:
                action()
            self.assertEqual(cm.exception.args, ("nope",))
        self.assertEqual(p.items(), [("a", 1)])

    def test_keys_must_be_str(self):
        p = Url("qz://h/?a=1").params
        actions = [lambda k: p[k], lambda k: p.__setitem__(k, 1), lambda k: p.__delitem__(k),
                   lambda k: k in p, lambda k: p.get(k)]
        for key in (1, None, b"a"):
            for action in actions:
                with self.subTest(key=key):
                    with self.assertRaises(TypeError) as cm:
                        action(key)
                    self.assertEqual(cm.exception.__notes__, ["while processing 'key'"])
        self.assertEqual(p.items(), [("a", 1)])

    def test_sequence_protocol_reaches_the_item_slots(self):
        p = Url("qz://h/?a=1").params
        api = ctypes.pythonapi
        api.PySequence_Check.argtypes = [ctypes.py_object]
        api.PySequence_GetItem.argtypes = [ctypes.py_object, ctypes.c_ssize_t]
        api.PySequence_GetItem.restype = ctypes.py_object
        api.PySequence_DelItem.argtypes = [ctypes.py_object, ctypes.c_ssize_t]
        api.PySequence_SetItem.argtypes = [ctypes.py_object, ctypes.c_ssize_t, ctypes.py_object]
        self.assertEqual(api.PySequence_Check(p), 1)
        for call in (lambda: api.PySequence_GetItem(p, 0), lambda: api.PySequence_SetItem(p, 0, 1),
                     lambda: api.PySequence_DelItem(p, 0)):
            with self.assertRaises(TypeError) as cm:
                call()
            self.assertEqual(cm.exception.__notes__, ["while processing 'key'"])
        self.assertEqual(p.items(), [("a", 1)])
        # a view is a sequence of its keys where a sequence of str is asked for
        u = Url("qz://h/p?x=1#f")
        u.params = {"path": None, "fragment": None}
        self.assertEqual(u.build(u.params), "/p#f")


class ValueConversionTest(unittest.TestCase):
    def test_values_written_and_read_back(self):
        big = 2**70
        cases = [
            # value, text after the key, value read back
            (None, "", None),
            (True, "=True", True),
            (False, "=False", False),
            (0, "=0", 0),
            (-2**63, "=-9223372036854775808", -2**63),
            (2**63 - 1, "=9223372036854775807", 2**63 - 1),
            (2**63, "=9223372036854775808", 2**63),
            (big, "=" + str(big), big),
            (-big, "=" + str(-big), -big),
            (1.5, "=1.5", 1.5),
            (1e16, "=1e+16", 1e16),
            (-0.0, "=-0.0", -0.0),
            (math.inf, "=inf", math.inf),
            ("abc", "=abc", "abc"),
            ("True", "=True", "True"),
            ("", "=", ""),
            ((1, 2), "=(1, 2)", (1, 2)),
            ([1, "a"], "=[1, 'a']", [1, "a"]),
            ({"a": 1}, "={'a': 1}", {"a": 1}),
            (b"x", "=b'x'", b"x"),
            (Weird(), "=<weird>", "<weird>"),  # a repr that is no literal reads as its text
            (Key("k"), "=k", "k"),
        ]
        for value, written, back in cases:
            with self.subTest(value=value):
                u = Url("qz://h/")
                u.params["k"] = value
                self.assertEqual(u.toString(), "qz://h/?k" + written)
                got = u.params["k"]
                self.assertEqual(type(got), type(back))
                self.assertEqual(got, back)
                if isinstance(back, float):
                    self.assertEqual(math.copysign(1, got), math.copysign(1, back))

    def test_subclasses_of_numbers(self):
        class I(int):
            def __str__(self):
                return "ignored"

        class F(float):
            pass

        p = Url("qz://h/").params
        p["i"] = I(5)
        p["f"] = F(2.5)
        p["big"] = I(2**70)
        self.assertEqual(p.items(), [("i", 5), ("f", 2.5), ("big", "ignored")])

    def test_str_subclass_is_carried_as_its_str(self):
        class S(str):
            def __str__(self):
                return "other"

        class Failing(str):
            def __str__(self):
                raise ZeroDivisionError("str")

        class NotText(str):
            def __str__(self):
                return 5

        u = Url("qz://h/?a=1")
        u.params["k"] = S("s")
        self.assertEqual(type(u.params["k"]), str)
        self.assertEqual(u.params["k"], "other")
        self.assertEqual(u.toString(), "qz://h/?a=1&k=other")
        for value, error in [(Failing("s"), ZeroDivisionError), (NotText("s"), TypeError)]:
            with self.subTest(value=type(value).__name__), self.assertRaises(error):
                u.params["a"] = value
            with self.assertRaises(error):
                u.params = {"b": value}
        self.assertEqual(u.params.items(), [("a", 1), ("k", "other")])

    def test_nan(self):
        p = Url("qz://h/").params
        p["n"] = math.nan
        self.assertTrue(math.isnan(p["n"]))

    def test_texts_read_as_written_kind_after_a_new_parse(self):
        u = Url("qz://h/")
        u.params["s"] = "True"
        u.params["n"] = "5"
        self.assertEqual(u.params.items(), [("s", "True"), ("n", "5")])
        self.assertEqual(Url(u.toString()).params.items(), [("s", True), ("n", 5)])

    def test_literals_from_parsed_text(self):
        u = Url("qz://h/?a=[a, b]&b=[1, 2]&c=(1,)&d={'a': 1}&e=99999999999999999999&f='q'&g=[1, 2")
        self.assertEqual(u.params.items(), [("a", "[a, b]"), ("b", [1, 2]), ("c", (1,)), ("d", {"a": 1}),
                                            ("e", 99999999999999999999), ("f", "q"), ("g", "[1, 2")])

    def test_literal_eval_is_looked_up_at_call_time(self):
        import ast
        original = ast.literal_eval
        p = Url("qz://h/?a=[1]").params
        try:
            ast.literal_eval = lambda text: ("seen", text)
            self.assertEqual(p["a"], ("seen", "[1]"))
            del ast.literal_eval
            with self.assertRaises(AttributeError):
                p["a"]
        finally:
            ast.literal_eval = original
        self.assertEqual(p["a"], [1])

    def test_repr_errors_propagate_and_leave_the_value(self):
        class Bad:
            def __repr__(self):
                raise ZeroDivisionError("repr")

        p = Url("qz://h/?a=1").params
        with self.assertRaises(ZeroDivisionError):
            p["a"] = Bad()
        with self.assertRaises(UnicodeEncodeError):
            p["a"] = "\ud800"
        self.assertEqual(p.items(), [("a", 1)])


class ParamsSetterTest(unittest.TestCase):
    def test_dict_replaces_the_list(self):
        u = Url("qz://h/?old=1")
        u.params = {"a": None, "b": 1.5}
        self.assertEqual(u.toString(), "qz://h/?a&b=1.5")
        u.params = collections.OrderedDict([("z", 1), ("y", (2,))])
        self.assertEqual(u.toString(), "qz://h/?z=1&y=(2,)")
        u.params = {}
        self.assertEqual(u.toString(), "qz://h/")

    def test_failures_keep_the_old_parameters(self):
        class Bad:
            def __repr__(self):
                raise ZeroDivisionError

        cases = [
            ({"a": 1, 2: 3}, TypeError, "'int' object is not an instance of 'str'", None),
            ({"a": 1, "b": Bad()}, ZeroDivisionError, None, None),
            ([("a", 1)], TypeError, "'list' object is not an instance of 'dict'", ["while processing 'value'"]),
            (None, TypeError, "'None' is not an instance of 'dict'", ["while processing 'value'"]),
        ]
        for value, exc, message, notes in cases:
            with self.subTest(value=value):
                u = Url("qz://h/?old=1")
                with self.assertRaises(exc) as cm:
                    u.params = value
                if message:
                    self.assertEqual(str(cm.exception), message)
                self.assertEqual(getattr(cm.exception, "__notes__", None), notes)
                self.assertEqual(u.toString(), "qz://h/?old=1")

    def test_dict_changed_while_walked_is_a_fault(self):
        d = {"a": None, "b": None}

        class Grow:
            def __repr__(self):
                d["c"] = 1
                return "1"

        d["a"] = Grow()
        u = Url("qz://h/?old=1")
        with self.assertRaises(BaseException) as cm:
            u.params = d
        self.assertNotIsInstance(cm.exception, Exception)
        self.assertEqual(u.toString(), "qz://h/?old=1")


if __name__ == "__main__":
    unittest.main()
