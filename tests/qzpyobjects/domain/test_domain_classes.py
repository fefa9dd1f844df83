import unittest
import weakref

from _qzobjects import (CompiledDomainPattern, DomainMatcher, DomainMatcherDict, DomainMatcherList,
                        QZDomain)

LIMIT = 8192
CLASSES = [
    (QZDomain, "qzpyobjects.net.domains", None),
    (CompiledDomainPattern, "qzpyobjects.net.tools", None),
    (DomainMatcher, "qzpyobjects.net.tools", "()"),
    (DomainMatcherList, "qzpyobjects.net.tools", "(patterns)"),
    (DomainMatcherDict, "qzpyobjects.net.tools", "(pattern_map)"),
]

# (pattern, domain, matches)
MATCH_CASES = [
    ("*.a", "x.a", True), ("*.a", "xy.a", True), ("*.a", ".a", False), ("*.a", "x.y.a", False),
    ("*.a", "x~y.a", False), ("*.a", "x@y.a", False),
    ("**.a", ".a", True), ("**.a", "x.y.a", True), ("**.a", "x~y.a", True), ("**.a", "@x.a", False),
    ("**", "", True), ("**", "@", True), ("**", "x" * LIMIT, True), ("**", "x" * (LIMIT + 1), False),
    ("@*.a", "@x.a", True), ("@*.a", "x.a", False), ("@**", "@", True), ("@**", "@any.thing", True),
    ("@**", "x", False),
    ("A.b", "a.b", False), ("***", "x", True), ("***", "a.b", True), ("***", "a.", False),
    ("", "", True), ("", "a", False),
    # Characters, not bytes: one "*" takes one character of any UTF-8 length.
    ("*.рф", "пример.рф", True), ("x*z", "x\U0001F600z", True), ("Я", "я", False),
    ("**", "я" * (LIMIT // 2), True), ("**", "я" * (LIMIT // 2) + "x", False),
]


def panic_type_name(error):
    return type(error).__name__


class ClassShapeTest(unittest.TestCase):
    def test_modules_and_signatures(self):
        for cls, module, signature in CLASSES:
            with self.subTest(cls=cls.__name__):
                self.assertEqual(cls.__module__, module)
                self.assertEqual(cls.__text_signature__, signature)
                self.assertTrue(cls.__doc__)

    def test_member_signatures(self):
        cases = [
            (QZDomain.isSys, "(domain)"), (QZDomain.isCore, "(domain)"),
            (DomainMatcher.match, "($self, pattern, domain)"), (DomainMatcher.compile, "($self, pattern)"),
            (DomainMatcher.match_compiled, "($self, compiled, s)"), (CompiledDomainPattern.match, "($self, s)"),
            (DomainMatcherList.match_any, "($self, domain)"), (DomainMatcherDict.match, "($self, domain)"),
        ]
        for member, signature in cases:
            with self.subTest(member=member.__qualname__):
                self.assertEqual(member.__text_signature__, signature)

    def test_not_constructible_classes(self):
        for cls in (QZDomain, CompiledDomainPattern):
            with self.subTest(cls=cls.__name__):
                with self.assertRaises(TypeError) as cm:
                    cls()
                self.assertIn(cls.__module__ + "." + cls.__name__, str(cm.exception))

    def test_no_subclasses_attributes_or_weakrefs(self):
        instances = [DomainMatcher(), DomainMatcher().compile("*"), DomainMatcherList([]),
                     DomainMatcherDict({})]
        for cls, _, _ in CLASSES:
            with self.subTest(cls=cls.__name__):
                with self.assertRaises(TypeError):
                    type("Sub", (cls,), {})
        for obj in instances:
            with self.subTest(obj=type(obj).__name__):
                with self.assertRaises(AttributeError):
                    obj.x = 1
                with self.assertRaises(TypeError):
                    weakref.ref(obj)


class QZDomainTest(unittest.TestCase):
    def test_classification(self):
        cases = [("x.qz", True, False), (".qz", True, False), ("a.sys", True, False), ("qz", False, False),
                 ("sys", False, False), ("x.QZ", False, False), ("xqz", False, False),
                 ("core", False, True), ("a.core", False, True), ("zv", False, True), ("a.zvis", False, True),
                 ("b.abs", False, True), ("score", False, False), ("xcore", False, False),
                 ("zvis.x", False, False), ("Core", False, False)]
        for domain, sys, core in cases:
            with self.subTest(domain=domain):
                self.assertIs(QZDomain.isSys(domain), sys)
                self.assertIs(QZDomain.isCore(domain), core)
        self.assertIs(QZDomain.isCore(domain="a.core"), True)

    def test_argument_errors(self):
        for call in (QZDomain.isSys, QZDomain.isCore):
            with self.subTest(call=call.__name__):
                with self.assertRaises(TypeError) as cm:
                    call(b"a.sys")
                self.assertEqual(str(cm.exception), "'bytes' object is not an instance of 'str'")
                self.assertEqual(cm.exception.__notes__, ["while processing 'domain'"])
                with self.assertRaises(TypeError) as cm:
                    call()
                self.assertEqual(str(cm.exception),
                                 f"QZDomain.{call.__name__}() missing 1 required positional argument: 'domain'")


class DomainMatcherTest(unittest.TestCase):
    def test_match_table(self):
        matcher = DomainMatcher()
        for pattern, domain, expected in MATCH_CASES:
            with self.subTest(pattern=pattern, domain=domain[:20]):
                self.assertIs(matcher.match(pattern, domain), expected)
                compiled = matcher.compile(pattern)
                self.assertIs(compiled.match(domain), expected)
                self.assertIs(matcher.match_compiled(compiled, domain), expected)
        # Cached patterns answer the same the second time.
        for pattern, domain, expected in MATCH_CASES:
            self.assertIs(matcher.match(pattern, domain), expected)

    def test_compile_gives_a_new_object_each_time(self):
        matcher = DomainMatcher()
        first, second = matcher.compile("*.b"), matcher.compile("*.b")
        self.assertIsNot(first, second)
        self.assertIs(type(first), CompiledDomainPattern)
        # A compiled pattern serves any matcher, and outlives the one that made it.
        del matcher
        self.assertIs(DomainMatcher().match_compiled(first, "a.b"), True)
        self.assertIs(second.match(s="b"), False)

    def test_argument_errors(self):
        matcher = DomainMatcher()
        compiled = matcher.compile("*")
        cases = [
            (lambda: matcher.match(1, "a"), TypeError, "'int' object is not an instance of 'str'", "pattern"),
            (lambda: matcher.match("*", None), TypeError, "'None' is not an instance of 'str'", "domain"),
            (lambda: matcher.compile(b"*"), TypeError, "'bytes' object is not an instance of 'str'", "pattern"),
            (lambda: matcher.match_compiled("*", "a"), TypeError,
             "'str' object is not an instance of 'CompiledDomainPattern'", "compiled"),
            (lambda: matcher.match_compiled(matcher, "a"), TypeError,
             "'DomainMatcher' object is not an instance of 'CompiledDomainPattern'", "compiled"),
            (lambda: matcher.match_compiled(compiled, 1), TypeError, "'int' object is not an instance of 'str'", "s"),
            (lambda: compiled.match(["a"]), TypeError, "'list' object is not an instance of 'str'", "s"),
        ]
        for call, exc, message, name in cases:
            with self.subTest(message=message, name=name):
                with self.assertRaises(exc) as cm:
                    call()
                self.assertEqual(str(cm.exception), message)
                self.assertEqual(cm.exception.__notes__, [f"while processing '{name}'"])

    def test_lone_surrogate_is_an_encoding_error(self):
        matcher = DomainMatcher()
        with self.assertRaises(UnicodeEncodeError) as cm:
            matcher.match("**", "a\ud800")
        self.assertEqual(cm.exception.__notes__, ["while processing 'domain'"])
        self.assertIs(matcher.match("**", "a"), True)  # the matcher is free again

    def test_str_subclasses_are_text(self):
        class S(str):
            pass

        self.assertIs(DomainMatcher().match(S("*.a"), S("x.a")), True)


class DomainMatcherListTest(unittest.TestCase):
    def test_exact_names_then_patterns(self):
        long_name = "q" * (LIMIT + 10)
        matchers = {
            "list": DomainMatcherList(["a.b", "*.b"]),
            "tuple": DomainMatcherList(("a.b", "*.b")),
            "long": DomainMatcherList([long_name, "**"]),
            "empty": DomainMatcherList([]),
        }
        cases = [
            ("list", "a.b", True), ("list", "c.b", True), ("list", "b", False), ("list", "x.c.b", False),
            ("tuple", "c.b", True),
            ("long", long_name, True),  # exact names have no length limit
            ("long", long_name + "q", False),  # patterns do
            ("long", "anything", True),
            ("empty", "", False),
        ]
        for which, domain, expected in cases:
            with self.subTest(which=which, domain=domain[:20]):
                self.assertIs(matchers[which].match_any(domain), expected)

    def test_argument_errors(self):
        cases = [
            ("a.b", TypeError, "Can't extract `str` to `Vec`"),
            (["a.b", 1], TypeError, "'int' object is not an instance of 'str'"),
            ((x for x in ["a"]), TypeError, "'generator' object is not an instance of 'Sequence'"),
            (None, TypeError, "'None' is not an instance of 'Sequence'"),
            (["a", "b\udc00"], UnicodeEncodeError, None),
        ]
        for patterns, exc, message in cases:
            with self.subTest(patterns=repr(patterns)):
                with self.assertRaises(exc) as cm:
                    DomainMatcherList(patterns)
                if message:
                    self.assertEqual(str(cm.exception), message)
                self.assertEqual(cm.exception.__notes__, ["while processing 'patterns'"])
        with self.assertRaises(TypeError) as cm:
            DomainMatcherList(["a"]).match_any(1)
        self.assertEqual(cm.exception.__notes__, ["while processing 'domain'"])


class DomainMatcherDictTest(unittest.TestCase):
    def test_lookup_order(self):
        cases = [
            ({"*.b": 1, "a.b": 2}, "a.b", 2),  # exact first, whatever the dict order
            ({"*.b": 1, "a.b": 2}, "c.b", 1),
            ({"*.b": 1, "a.b": 2}, "b", None),
            ({"**": 1, "*.b": 2}, "c.b", 1),  # first wildcard in dict order
            ({"*.b": 2, "**": 1}, "c.b", 2),
            ({"x": -(2**63), "y": 2**63 - 1}, "x", -(2**63)),
            ({"x": -(2**63), "y": 2**63 - 1}, "y", 2**63 - 1),
            ({"x": True}, "x", 1),
            ({}, "x", None),
        ]
        for pattern_map, domain, expected in cases:
            with self.subTest(pattern_map=pattern_map, domain=domain):
                found = DomainMatcherDict(pattern_map).match(domain)
                self.assertEqual(found, expected)
                if expected is not None:
                    self.assertIs(type(found), int)

    def test_dict_subclass_is_read_through_its_storage(self):
        class Ordered(dict):
            def items(self):
                raise AssertionError("items() must not be used")

            def __iter__(self):
                raise AssertionError("__iter__ must not be used")

        self.assertEqual(DomainMatcherDict(Ordered({"*.b": 7})).match("a.b"), 7)

    def test_conversion_errors(self):
        # The argument itself is noted; its keys and values are not.
        cases = [
            ([("a", 1)], TypeError, "'list' object is not an instance of 'dict'", ["while processing 'pattern_map'"]),
            ({1: 1}, TypeError, "'int' object is not an instance of 'str'", None),
            ({"a": 2**63}, OverflowError, None, None),
            ({"a": -(2**63) - 1}, OverflowError, None, None),
            ({"a": 1.5}, TypeError, None, None),
            ({"a": "1"}, TypeError, None, None),
        ]
        for pattern_map, exc, message, notes in cases:
            with self.subTest(pattern_map=repr(pattern_map)):
                with self.assertRaises(exc) as cm:
                    DomainMatcherDict(pattern_map)
                if message:
                    self.assertEqual(str(cm.exception), message)
                self.assertEqual(getattr(cm.exception, "__notes__", None), notes)

    def test_index_values(self):
        class Index:
            def __index__(self):
                return 5

        self.assertEqual(DomainMatcherDict({"*": Index()}).match("x"), 5)

    def test_dict_changed_while_walked_is_a_fault(self):
        pattern_map = {}

        class Growing:
            def __index__(self):
                pattern_map["new"] = 1
                return 1

        pattern_map["a"] = Growing()
        pattern_map["b"] = 2
        with self.assertRaises(BaseException) as cm:
            DomainMatcherDict(pattern_map)
        self.assertEqual(panic_type_name(cm.exception), "PanicException")
        self.assertNotIsInstance(cm.exception, Exception)
        self.assertEqual(str(cm.exception), "dictionary changed size during iteration")


if __name__ == "__main__":
    unittest.main()
