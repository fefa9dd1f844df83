import ast
import unittest
import weakref

import _qzobjects
from _qzobjects import Url, UrlParams

def parts(u):
    return {"transport": u.transport, "route": u.route, "scheme": u.scheme, "hostname": u.hostname,
            "port": u.port, "path": u.path, "params": u.params.items(), "fragment": u.fragment,
            "isIp": u.isIp}


class ConstructionTest(unittest.TestCase):
    def test_default_url(self):
        for u in (Url(), Url(None), Url(""), Url(url="")):
            with self.subTest(u=u):
                self.assertEqual(parts(u), {"transport": None, "route": None, "scheme": None, "hostname": None,
                                            "port": None, "path": "/", "params": [], "fragment": None,
                                            "isIp": False})
                self.assertEqual(u.toString(), "qz:///")
                self.assertEqual(str(u), "qz:///")

    def test_parsed_parts(self):
        cases = [
            ("qz://h", dict(scheme="qz", hostname="h", port=None, path="/"), "qz://h/"),
            ("://h/x", dict(scheme="qz", path="/x"), "qz://h/x"),
            ("a~b~~c://h", dict(transport="a~b", route=None, scheme="c"), "a~b~~c://h/"),
            ("t~r~s://h", dict(transport="t", route="r", scheme="s"), "t~r~s://h/"),
            ("~qz://h", dict(transport=None, route="", scheme="qz"), "qz://h/"),
            ("HTTP://Host/A", dict(scheme="HTTP", hostname="Host", path="/A"), "HTTP://Host/A"),
            ("file:///x", dict(scheme="file", hostname=None, path="/x"), "file:///x"),
            ("qz://[::1]:80/a?x=1#f", dict(hostname="[::1]:80", port=80, isIp=True, fragment="f",
                                          params=[("x", 1)]), "qz://[::1]:80/a?x=1#f"),
            ("qz://127.0.0.1:80/", dict(hostname="[::1]:80", port=80, isIp=False), "qz://[::1]:80/"),
            ("qz://h:443/", dict(hostname="[::ffff:h]:443", port=443), "qz://[::ffff:h]:443/"),
            ("qz://[a b]/", dict(hostname="::ffff:a b", isIp=True), "qz://[::ffff:a b]/"),
            ("qz://h:18446744073709551615/", dict(port=2**64 - 1), "qz://[::ffff:h]:18446744073709551615/"),
            ("qz://h/#", dict(fragment=None), "qz://h/"),
            ("qz://h/?a=1&&a=2&b", dict(params=[("a", 2), ("b", None)]), "qz://h/?a=2&b"),
            ("qz://h/?k=a+b%20c", dict(params=[("k", "a+b%20c")]), "qz://h/?k=a+b%20c"),
        ]
        for text, expected, written in cases:
            with self.subTest(text=text):
                u = Url(text)
                got = parts(u)
                self.assertEqual({k: got[k] for k in expected}, expected)
                self.assertEqual(u.toString(), written)
                self.assertEqual(str(u), written)

    def test_lib_urls_round_trip(self):
        for text in ("lib://pkg/mod?v=2", "lib://pkg/mod", "lib://a/b/c#f", "t~lib://pkg/x?y=[1]"):
            with self.subTest(text=text):
                u = Url(text)
                self.assertEqual(u.toString(), text)
                self.assertEqual(parts(Url(u.toString())), parts(u))
        u = Url("lib://pkg/mod?v=2")
        self.assertEqual((u.path, u.params.items()), ("pkg/mod", [("v", 2)]))
        self.assertIsNotNone(u.hostname)

    def test_parse_errors(self):
        cases = [
            ("h", "Invalid URL: h"),
            ("qz://", "Invalid URL: qz://"),
            ("a~b~c~d://h", "Invalid protocol chain: a~b~c~d"),
            ("qz:///x", "Missing hostname in URL: qz:///x"),
            ("qz://h h/", "Invalid hostname: h h"),
            ("qz://h:/", "Invalid hostname: h:"),
            ("qz://h:+80/", "Invalid hostname: h:+80"),
            ("qz://[]/", "Invalid hostname: []"),
            ("qz://h:18446744073709551616/", "Invalid hostname: h:18446744073709551616"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                with self.assertRaises(ValueError) as cm:
                    Url(text)
                self.assertEqual(str(cm.exception), message)
                u = Url("qz://keep/")
                with self.assertRaises(ValueError) as cm:
                    u.setUrl(text)
                self.assertEqual(str(cm.exception), message)

    def test_non_str_argument_has_no_note(self):
        for value in (5, b"qz://h/", ["qz://h/"]):
            for call in (Url, Url().setUrl):
                with self.subTest(value=value, call=call):
                    with self.assertRaises(TypeError) as cm:
                        call(value)
                    self.assertEqual(str(cm.exception),
                                     f"'{type(value).__name__}' object is not an instance of 'str'")
                    self.assertFalse(hasattr(cm.exception, "__notes__"))

    def test_binding_errors(self):
        cases = [
            (lambda: Url("a", "b"), "Url.__new__() takes from 0 to 1 positional arguments but 2 were given"),
            (lambda: Url(text="a"), "Url.__new__() got an unexpected keyword argument 'text'"),
            (lambda: Url().setUrl(), "Url.setUrl() missing 1 required positional argument: 'url'"),
            (lambda: Url().build(), "Url.build() missing 1 required positional argument: 'parts'"),
        ]
        for call, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(TypeError) as cm:
                    call()
                self.assertEqual(str(cm.exception), message)


class CopyAndSetUrlTest(unittest.TestCase):
    def test_copy_keeps_every_part_and_is_independent(self):
        source = Url("t~r~s://[::1]:80/a?x=1#f")
        source.transport = ""
        for copy in (Url(source), self._set_from(source)):
            with self.subTest(copy=copy):
                self.assertTrue(copy.isIp)
                self.assertEqual(parts(copy), parts(source))
                self.assertEqual(copy.toString(), source.toString())
                copy.params["x"] = 2
                copy.path = "/b"
        self.assertEqual(source.params["x"], 1)
        self.assertEqual(source.path, "/a")

    @staticmethod
    def _set_from(source):
        u = Url("qz://other/?y=1")
        u.setUrl(source)
        return u

    def test_set_url_replaces_every_part(self):
        u = Url("t~r~s://[::1]:80/a?x=1#f")
        self.assertIsNone(u.setUrl("qz://h/b?y=2"))
        self.assertEqual(parts(u), parts(Url("qz://h/b?y=2")))

    def test_failed_set_url_leaves_url_unchanged(self):
        u = Url("t~r~s://[::1]:80/a?x=1#f")
        before = parts(u)
        for text in ("", "x~y://h h/p?z=1#g", "a~b://bad:port/", "n~e~w:///p#g", "a~b~c~d://h", "nope"):
            with self.subTest(text=text):
                with self.assertRaises(ValueError):
                    u.setUrl(text)
                self.assertEqual(parts(u), before)
        with self.assertRaises(ValueError) as cm:
            u.setUrl("")
        self.assertEqual(str(cm.exception), "Invalid URL: ")

    def test_host_less_file_url_keeps_host_port_and_is_ip(self):
        u = Url("qz://[::1]:80/a?x=1")
        u.setUrl("file:///etc/x#f")
        self.assertEqual((u.scheme, u.hostname, u.port, u.isIp), ("file", "[::1]:80", 80, True))
        self.assertEqual((u.path, u.params.items(), u.fragment), ("/etc/x", [], "f"))

    def test_url_passed_to_its_own_set_url_copies_itself(self):
        # The argument is copied before this Url is taken, so it is no longer held then.
        u = Url("qz://[::1]:80/a?x=1#f")
        before = parts(u)
        self.assertIsNone(u.setUrl(u))
        self.assertEqual(parts(u), before)
        u.path = "/b"
        self.assertEqual(u.toString(), "qz://[::1]:80/b?x=1#f")


class PropertyTest(unittest.TestCase):
    def test_optional_texts(self):
        u = Url("qz://h/")
        for name in ("transport", "route", "fragment"):
            with self.subTest(name=name):
                self.assertIsNone(getattr(u, name))
                setattr(u, name, "")
                self.assertEqual(getattr(u, name), "")
                setattr(u, name, "x")
                self.assertEqual(getattr(u, name), "x")
                setattr(u, name, None)
                self.assertIsNone(getattr(u, name))

    def test_written_forms_of_set_parts(self):
        u = Url("qz://h/p")
        u.transport = ""
        u.route = ""
        self.assertEqual(u.toString(), "qz://h/p")  # empty links are not written
        u.transport = "tcp"
        self.assertEqual(u.toString(), "tcp~~qz://h/p")
        u.route = "r"
        u.scheme = None
        self.assertIsNone(u.scheme)
        self.assertEqual(u.toString(), "tcp~r~://h/p")
        u.transport = None
        u.route = None
        self.assertEqual(u.toString(), "qz://h/p")
        u.scheme = "s"
        u.path = ""
        u.fragment = ""
        self.assertEqual(u.toString(), "s://h#")
        u.isIp = True
        self.assertEqual(u.toString(), "s://[h]#")

    def test_path_and_is_ip(self):
        u = Url("qz://h/p")
        u.path = "/x y"
        self.assertEqual(u.path, "/x y")
        self.assertIs(u.isIp, False)
        u.isIp = True
        self.assertIs(u.isIp, True)

    def test_setter_type_errors_name_v(self):
        cases = [("path", None, "'None' is not an instance of 'str'"),
                 ("path", 1, "'int' object is not an instance of 'str'"),
                 ("scheme", 1, "'int' object is not an instance of 'str'"),
                 ("transport", b"t", "'bytes' object is not an instance of 'str'"),
                 ("route", 1.0, "'float' object is not an instance of 'str'"),
                 ("fragment", 1, "'int' object is not an instance of 'str'"),
                 ("isIp", 1, "'int' object is not an instance of 'bool'"),
                 ("isIp", None, "'None' is not an instance of 'bool'")]
        for name, value, message in cases:
            with self.subTest(name=name, value=value):
                u = Url("qz://h/p")
                before = parts(u)
                with self.assertRaises(TypeError) as cm:
                    setattr(u, name, value)
                self.assertEqual(str(cm.exception), message)
                self.assertEqual(cm.exception.__notes__, ["while processing 'v'"])
                self.assertEqual(parts(u), before)

    def test_read_only_and_undeletable(self):
        u = Url("qz://h:1/")
        for name in ("hostname", "port"):
            with self.subTest(name=name):
                with self.assertRaises(AttributeError):
                    setattr(u, name, "x")
        for name in ("transport", "route", "scheme", "path", "fragment", "isIp", "params"):
            with self.subTest(name=name):
                with self.assertRaises(AttributeError) as cm:
                    delattr(u, name)
                self.assertEqual(str(cm.exception), "property has no deleter")


class BuildTest(unittest.TestCase):
    def test_parts(self):
        u = Url("t~r~s://[::1]:80/a?x=1&y#f")
        cases = [
            (["path", "params"], "/a?x=1&y"),
            (["scheme"], "t~r~s://"),
            (["transport"], "t~r~s://"),
            (["route", "hostname"], "t~r~s://[::1]:80"),
            (("fragment", "path"), "/a#f"),
            (["nope"], ""),
            (["Path", "PARAMS"], ""),
            ([], ""),
            (["transport", "route", "scheme", "hostname", "path", "params", "fragment"], u.toString()),
        ]
        for names, text in cases:
            with self.subTest(names=names):
                self.assertEqual(u.build(names), text)
        self.assertEqual(u.build(parts=["path"]), "/a")

    def test_query_mark_taken_back_when_nothing_follows(self):
        u = Url("qz://h/")
        u.params[""] = None
        self.assertEqual(u.toString(), "qz://h/")

    def test_argument_errors(self):
        cases = [("path", "Can't extract `str` to `Vec`"),
                 (5, "'int' object is not an instance of 'Sequence'"),
                 (["path", 1], "'int' object is not an instance of 'str'")]
        for value, message in cases:
            with self.subTest(value=value):
                with self.assertRaises(TypeError) as cm:
                    Url().build(value)
                self.assertEqual(str(cm.exception), message)
                self.assertEqual(cm.exception.__notes__, ["while processing 'parts'"])


class StaticHelperTest(unittest.TestCase):
    def test_conversions(self):
        cases = [
            (Url.ip_to_ipv6, ("127.0.0.1",), "::1"),
            (Url.ip_to_ipv6, ("10.0.0.1",), "::ffff:10.0.0.1"),
            (Url.ip_to_ipv6, ("",), "::ffff:"),
            (Url.ip_to_ipv6, ("a:b",), "a:b"),
            (Url.ip_and_port_to_ipv6_with_port, ("127.0.0.1", 80), "[::1]:80"),
            (Url.ip_and_port_to_ipv6_with_port, ("10.0.0.1", 2**64 - 1), "[::ffff:10.0.0.1]:18446744073709551615"),
            (Url.ip_and_port_to_ipv6_with_port, ("::2", 0), "[::2]:0"),
            (Url.ipv4_with_port_to_ipv6_with_port, ("10.0.0.1:80",), "[::ffff:10.0.0.1]:80"),
            (Url.ipv4_with_port_to_ipv6_with_port, ("127.0.0.1:x",), "[::1]:x"),
            (Url.ipv4_with_port_to_ipv6_with_port, ("a:b:c",), "a:b:c"),
            (Url.ipv6_with_port_to_ipv6_and_port, ("[::1]:80",), ("::1", 80)),
            (Url.ipv6_with_port_to_ipv6_and_port, ("x]:+7",), ("", 7)),
            (Url().ip_to_ipv6, ("127.0.0.1",), "::1"),
        ]
        for function, arguments, result in cases:
            with self.subTest(function=function.__name__, arguments=arguments):
                self.assertEqual(function(*arguments), result)

    def test_errors(self):
        for text in ("[a]:1]:2", "[::1]:", "[::1]:+", "[::1]80", "[::1]:18446744073709551616"):
            with self.subTest(text=text):
                with self.assertRaises(ValueError) as cm:
                    Url.ipv6_with_port_to_ipv6_and_port(text)
                self.assertEqual(str(cm.exception), "Invalid hostname: " + text)
        cases = [
            (lambda: Url.ip_and_port_to_ipv6_with_port("h", -1), OverflowError, "port"),
            (lambda: Url.ip_and_port_to_ipv6_with_port("h", 2**64), OverflowError, "port"),
            (lambda: Url.ip_and_port_to_ipv6_with_port("h", "80"), TypeError, "port"),
            (lambda: Url.ip_and_port_to_ipv6_with_port(1, 80), TypeError, "ip"),
            (lambda: Url.ip_to_ipv6(None), TypeError, "ip"),
            (lambda: Url.ipv6_with_port_to_ipv6_and_port(b"[::1]:1"), TypeError, "ipv6"),
            (lambda: Url.ipv4_with_port_to_ipv6_with_port(1), TypeError, "ipv4"),
        ]
        for call, exc, name in cases:
            with self.subTest(name=name, exc=exc):
                with self.assertRaises(exc) as cm:
                    call()
                self.assertEqual(cm.exception.__notes__, [f"while processing '{name}'"])


class ClassTest(unittest.TestCase):
    def test_type_shape(self):
        self.assertEqual(Url.__module__, "qzpyobjects.net.objects")
        self.assertEqual(UrlParams.__module__, "qzpyobjects.net.objects")
        self.assertEqual(Url.__text_signature__, "(url=None)")
        self.assertEqual(Url.setUrl.__text_signature__, "($self, url)")
        self.assertEqual(Url.build.__text_signature__, "($self, parts)")
        self.assertEqual(Url.toString.__text_signature__, "($self)")
        self.assertEqual(Url.ip_and_port_to_ipv6_with_port.__text_signature__, "(ip, port)")
        self.assertEqual(UrlParams.get.__text_signature__, "($self, key, default=None)")
        self.assertIsNone(UrlParams.__text_signature__)
        self.assertIs(_qzobjects.Url, Url)

    def test_not_subclassable_and_params_not_constructible(self):
        with self.assertRaises(TypeError):
            type("U", (Url,), {})
        with self.assertRaises(TypeError) as cm:
            UrlParams()
        self.assertIn("qzpyobjects.net.objects.UrlParams", str(cm.exception))

    def test_no_attributes_weakrefs_or_ordering(self):
        for obj in (Url(), Url().params):
            with self.subTest(obj=type(obj).__name__):
                with self.assertRaises(AttributeError):
                    obj.x = 1
                with self.assertRaises(TypeError):
                    weakref.ref(obj)
                with self.assertRaises(TypeError):
                    obj < obj  # noqa: B015
        a, b = Url("qz://h/"), Url("qz://h/")
        self.assertNotEqual(a, b)  # identity, not text
        self.assertEqual(len({a, b, a}), 2)
        self.assertTrue(repr(a).startswith("<qzpyobjects.net.objects.Url object"))


class BorrowTest(unittest.TestCase):
    """Python code that a Url's reading members run (ast.literal_eval reading a literal back
    in the view's items(), get() and []) holds nothing: the same Url can be read and changed
    from it, and the read returns what the Url held when it began."""

    def _while_params_are_read(self, u, action, read=lambda view: view.items()):
        """action(u)'s outcome, run from inside read(u.params) (once), and what the read gave."""
        real, seen = ast.literal_eval, []

        def hooked(text):
            if not seen:
                try:
                    seen.append(("ok", action(u)))
                except BaseException as error:  # noqa: BLE001 - any fault is the point
                    seen.append((type(error), str(error)))
            return real(text)

        ast.literal_eval = hooked
        try:
            result = read(u.params)
        finally:
            ast.literal_eval = real
        return seen[0], result

    def test_edits_inside_a_reading_member(self):
        view_of = {}
        edits = [
            (lambda u: setattr(u, "path", "/x"), ("/x", [("x", [1])])),
            (lambda u: u.setUrl("qz://x/"), ("/", [])),
            (lambda u: view_of["v"].__setitem__("x", 2), ("/p", [("x", 2)])),
            (lambda u: view_of["v"].__delitem__("x"), ("/p", [])),
        ]
        reads = [(lambda view: view.items(), [("x", [1])]), (lambda view: view.get("x"), [1]),
                 (lambda view: view["x"], [1])]
        for edit, after in edits:
            for read, before in reads:
                with self.subTest(after=after, read=before):
                    u = Url("qz://h/p?x=[1]")
                    view_of["v"] = u.params
                    self.assertEqual(self._while_params_are_read(u, edit, read), (("ok", None), before))
                    self.assertEqual((u.path, u.params.items()), after)

    def test_reads_nest(self):
        u = Url("qz://h/p?x=[1]")
        view = u.params
        read, _ = self._while_params_are_read(u, lambda u: (
            u.toString(), str(u), u.path, u.build(["path"]), Url(u).toString(), len(view), "x" in view))
        self.assertEqual(read, ("ok", ("qz://h/p?x=[1]", "qz://h/p?x=[1]", "/p", "/p", "qz://h/p?x=[1]", 1, True)))
        target = Url()
        self.assertEqual(self._while_params_are_read(u, target.setUrl)[0], ("ok", None))
        self.assertEqual(target.toString(), "qz://h/p?x=[1]")


if __name__ == "__main__":
    unittest.main()
