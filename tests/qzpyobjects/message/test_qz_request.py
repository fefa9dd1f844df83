"""QZRequest: construction in its conversion order, every member, frames byte for byte, the
streaming source, and what a failed call leaves behind."""
import unittest

from _qzobjects import (TempDataObject, Cookies, PayloadIter, QZRequest, QzClientView,
                        QzObjectView, Url, _PayloadAwaitable)
from streaming_helpers import STREAMING, Source, resolve

URL8 = "qz://h/p"
URL8_HEX = URL8.encode().hex()


def req(method="get", url=URL8, **kw):
    return QZRequest(method, Url(url), **kw)


class ShapeTest(unittest.TestCase):
    def test_class(self):
        self.assertEqual(QZRequest.__module__, "qzpyobjects.net.objects")
        self.assertEqual(
            QZRequest.__text_signature__,
            "(method, url, payload=None, cookies=None, transport=None, route=None, origin=None, payloadSize=None)")
        with self.assertRaises(TypeError):
            type("Sub", (QZRequest,), {})
        with self.assertRaises(AttributeError):
            req().__dict__
        for name, signature in (("setMethod", "($self, method)"), ("setUrl", "($self, url)"),
                                ("setRoute", "($self, route=None)"), ("setTransport", "($self, transport=None)"),
                                ("setCookies", "($self, cookies)"), ("_stream_source", "($self)"),
                                ("assembly_server", "($self)"), ("serialize", "($self, version=0)"),
                                ("serializeHeader", "($self, version=0)"), ("deserialize", "(data)"),
                                ("try_deserialize_header", "(data)")):
            with self.subTest(name):
                self.assertEqual(getattr(QZRequest, name).__text_signature__, signature)

    def test_repr_and_defaults(self):
        r = req()
        self.assertEqual(repr(r), "<QZRequest [qz:quik:real]: [get qz://h/p]>")
        self.assertEqual((r.transport, r.route, r.method), ("qz:quik:real", "api", "get"))
        self.assertIsNone(r.client_identity)
        self.assertIsNone(QZRequest.deserialize(r.serialize()).client_identity)
        self.assertIsInstance(r.client, QzClientView)
        self.assertIsInstance(r.object, QzObjectView)
        self.assertIsNot(r.client, r.client)


class ConstructionTest(unittest.TestCase):
    def test_method_case_kept_but_lowered_on_the_wire(self):
        r = req("GET")
        self.assertEqual(r.method, "GET")
        frame = r.serialize()
        self.assertEqual(frame.hex(), "2a0008" + URL8_HEX)
        self.assertEqual(QZRequest.deserialize(frame).method, "get")

    def test_url_must_be_a_url(self):
        for bad in (URL8, None, b"qz://h/p", 5):
            with self.subTest(bad=bad):
                with self.assertRaises(TypeError) as cm:
                    QZRequest("get", bad)
                self.assertEqual(str(cm.exception), "url must be a Url")
                self.assertFalse(getattr(cm.exception, "__notes__", None))

    def test_url_is_copied_both_ways(self):
        u = Url(URL8)
        r = QZRequest("get", u)
        u.path = "/other"
        self.assertEqual(r.url.toString(), URL8)
        got = r.url
        got.path = "/changed"
        self.assertEqual(r.url.toString(), URL8)

    def test_first_failure_wins_with_its_note(self):
        cases = [
            # (args, kwargs, exception, message start, note or None)
            ((1, "not a url"), {}, TypeError, "'int' object is not an instance of 'str'", "method"),
            (("get", "x"), {"transport": 1, "route": 2}, TypeError, "'int'", "transport"),
            (("get", "x"), {"route": 2, "origin": 3}, TypeError, "'int'", "route"),
            (("get", "x"), {"origin": 3, "payloadSize": "a"}, TypeError, "'int'", "origin"),
            (("get", "x"), {"payloadSize": 2 ** 63}, OverflowError, "", "payloadSize"),
            (("get", "x"), {"payload": Source(), "payloadSize": -1}, ValueError,
             "payloadSize must be >= 0 for a streaming (async-iterable) payload, got -1", None),
            (("get", "x"), {"payload": object()}, None, "", None),  # the body's own error
            (("get", "x"), {"cookies": 5}, TypeError, "url must be a Url", None),
            ((u := Url(URL8), u), {"cookies": 5}, TypeError, "'Url' object", "method"),
        ]
        for args, kwargs, exc, start, note in cases:
            with self.subTest(args=args, kwargs=kwargs):
                with self.assertRaises(Exception) as cm:
                    QZRequest(*args, **kwargs)
                if exc is not None:
                    self.assertIs(type(cm.exception), exc)
                    self.assertTrue(str(cm.exception).startswith(start), str(cm.exception))
                notes = getattr(cm.exception, "__notes__", [])
                self.assertEqual(notes, ["while processing '%s'" % note] if note else [])

    def test_body_error_comes_before_url_and_cookies(self):
        with self.assertRaises(Exception) as body_first:
            QZRequest("get", "x", payload={1j: 2}, cookies=5)
        self.assertNotEqual(str(body_first.exception), "url must be a Url")
        with self.assertRaises(TypeError) as cookies_last:
            req(cookies=[("a", 1)])
        self.assertEqual(str(cookies_last.exception), "cookies must be a dict, Cookies or None")

    def test_an_aiter_lookup_that_raises_propagates(self):
        class Loud:
            def __getattr__(self, name):
                raise RuntimeError("lookup of " + name)

        with self.assertRaises(RuntimeError) as cm:
            req(payload=Loud())
        self.assertEqual(str(cm.exception), "lookup of __aiter__")

        class Quiet:
            def __getattr__(self, name):
                raise AttributeError(name)

        with self.assertRaises(Exception):  # not a source: a body of an unsupported value
            req(payload=Quiet())

    def test_origin_argument_is_dropped(self):
        r = req(origin="somewhere")
        self.assertIsNone(r.origin)
        self.assertEqual(r.serialize(), req().serialize())

    def test_keywords(self):
        r = QZRequest(method="post", url=Url(URL8), transport="qz:quik:dev", route="qz:net",
                      cookies={"k": "x" * 16}, payload=b"\xab" * 10)
        back = QZRequest.deserialize(r.serialize())
        self.assertEqual((back.method, back.transport, back.route), ("post", "qz:quik:dev", "qz:net"))
        self.assertEqual(back.cookies.to_dict(), {"k": "x" * 16})
        self.assertEqual(resolve(back.payload), b"\xab" * 10)


class SetterTest(unittest.TestCase):
    def test_names(self):
        r = req()
        r.setMethod("PATCH")
        r.setRoute("qz:net")
        r.setTransport("qz:quik:dev")
        self.assertEqual((r.method, r.route, r.transport), ("PATCH", "qz:net", "qz:quik:dev"))
        r.setRoute()
        r.setTransport(None)
        self.assertEqual((r.route, r.transport), ("api", "qz:quik:real"))
        for setter, name in ((r.setMethod, "method"), (r.setRoute, "route"), (r.setTransport, "transport")):
            with self.subTest(name):
                with self.assertRaises(TypeError) as cm:
                    setter(b"x")
                self.assertEqual(cm.exception.__notes__, ["while processing '%s'" % name])
        with self.assertRaises(TypeError):
            r.setMethod(None)
        self.assertEqual((r.method, r.route, r.transport), ("PATCH", "api", "qz:quik:real"))

    def test_url(self):
        r = req()
        r.setUrl(Url("qz://other:8080/x?a=1"))
        self.assertEqual(r.url.toString(), Url("qz://other:8080/x?a=1").toString())
        with self.assertRaises(TypeError) as cm:
            r.setUrl("qz://h/p")
        self.assertEqual(str(cm.exception), "url must be a Url")
        self.assertEqual(r.url.port, 8080)

    def test_cookies(self):
        r = req(cookies={"a": 1})
        taken = r.cookies
        r.setCookies({"b": 2})
        self.assertEqual(taken.to_dict(), {"a": 1})
        self.assertEqual(r.cookies.to_dict(), {"b": 2})
        r.cookies = Cookies({"c": 3})
        self.assertEqual(r.cookies.to_dict(), {"c": 3})
        for bad in (5, [("a", 1)], "a=1"):
            with self.subTest(bad=bad):
                with self.assertRaises(TypeError) as cm:
                    r.cookies = bad
                self.assertEqual(str(cm.exception), "cookies must be a dict, Cookies or None")
                with self.assertRaises(TypeError):
                    r.setCookies(bad)
                self.assertEqual(r.cookies.to_dict(), {"c": 3})
        with self.assertRaises(AttributeError) as cm:
            del r.cookies
        self.assertEqual(str(cm.exception), "property has no deleter")
        r.cookies = None
        self.assertEqual(len(r.cookies), 0)
        self.assertEqual(r.serialize(), req().serialize())

    def test_a_cookie_value_that_fails_to_convert_changes_nothing(self):
        r = req(cookies={"a": 1})
        before = r.serialize()
        with self.assertRaises(Exception):
            r.cookies = {"a": object()}
        self.assertEqual(r.serialize(), before)

    def test_empty_cookies_write_no_section(self):
        r = req(cookies={})
        self.assertEqual(len(r.cookies), 0)
        self.assertEqual(r.serialize(), req().serialize())


class OriginTest(unittest.TestCase):
    def test_cases(self):
        cases = [
            ({}, None),
            ({"qz": {"origin": "https://a.core"}}, "https://a.core"),
            ({"qz": {"origin": 7}}, 7),
            ({"qz": "not a map"}, None),
            ({"qz": {"other": 1}}, None),
            ({"other": {"origin": "x"}}, None),
        ]
        for cookies, origin in cases:
            with self.subTest(cookies=cookies):
                self.assertEqual(req(cookies=cookies).origin, origin)


class BodyTest(unittest.TestCase):
    def test_no_payload(self):
        r = req()
        self.assertTrue(r.hasPayload)
        self.assertEqual(r.payloadSize, 5)
        self.assertFalse(r.is_streaming)
        self.assertIsNone(r._stream_source())
        self.assertIsNone(resolve(r.payload))
        tdo = resolve(r.tdo)
        self.assertIsInstance(tdo, TempDataObject)
        self.assertIsNone(tdo.payload)
        self.assertEqual(r.serialize().hex(), "2a0008" + URL8_HEX)

    def test_payload_kinds_round_trip(self):
        values = [None, 0, "text", b"\x00\x01", [1, "a", None], {"k": [1.5, True]}]
        for value in values:
            with self.subTest(value=value):
                r = req(payload=value)
                self.assertIsInstance(r.payload, _PayloadAwaitable)
                self.assertEqual(resolve(r.payload), value)
                back = QZRequest.deserialize(r.serialize())
                self.assertEqual(resolve(back.payload), value)
                self.assertEqual(resolve(back.payload), value, "a second read finds the unpacked body")

    def test_tempdataobject_payload(self):
        r = req(payload=TempDataObject.STP({"a": 1}))
        self.assertEqual(resolve(r.payload), {"a": 1})
        tdo = resolve(r.tdo)
        self.assertIsInstance(tdo, TempDataObject)
        self.assertEqual(tdo.payload, {"a": 1})

    def test_parsed_without_body(self):
        r = QZRequest.deserialize(req().serialize())
        self.assertFalse(r.hasPayload)
        self.assertIsNone(r.payloadSize)
        self.assertIsNone(resolve(r.tdo))
        self.assertIsNone(resolve(r.payload))

    def test_payload_size_is_the_container_length(self):
        r = req(payload=b"\xab" * 300)
        frame = r.serialize()
        header = r.serializeHeader()
        self.assertEqual(r.payloadSize, len(frame) - len(header))
        parsed = QZRequest.deserialize(frame)
        self.assertEqual(parsed.payloadSize, r.payloadSize)

    def test_damaged_body_raises_and_stays_packed(self):
        good = req(payload=[1, 2, 3]).serialize()
        # The body is the last bytes: cut its value short but keep the declared length honest
        # by rewriting the final array header into one that claims more items.
        bad = good[:-4] + b"\x9f" + good[-3:]
        r = QZRequest.deserialize(bad)
        for _ in range(2):
            with self.assertRaises(ValueError):
                resolve(r.payload)
        self.assertEqual(r.serialize(), bad)

    def test_iter_is_a_copy(self):
        r = req(payload=b"abc")
        it = r.iter
        self.assertIsInstance(it, PayloadIter)
        r.setCookies({"x": 1})
        self.assertIsNot(r.iter, it)


class StreamingTest(unittest.TestCase):
    def test_source_with_size(self):
        src = Source()
        r = req(payload=src, payloadSize=10)
        self.assertTrue(r.is_streaming)
        self.assertFalse(r.hasPayload)
        self.assertIsNone(resolve(r.tdo))
        self.assertIsNone(resolve(r.payload))
        self.assertEqual(r.payloadSize, 10)
        got = r._stream_source()
        self.assertEqual(got, (10, src))
        self.assertIs(got[1], src)
        for call in (r.serialize, lambda: r.iter):
            with self.assertRaises(ValueError) as cm:
                call()
            self.assertEqual(str(cm.exception), STREAMING)

    def test_header_declares_the_stream(self):
        declared = req(payload=Source(), payloadSize=10).serializeHeader()
        probe = QZRequest.try_deserialize_header(declared)
        self.assertEqual(probe[1:], (len(declared), 10))
        ten = req(payload=b"x" * 4)
        self.assertEqual(ten.payloadSize, 10)
        self.assertEqual(declared, ten.serializeHeader())
        to_end = req(payload=Source()).serializeHeader()
        probe = QZRequest.try_deserialize_header(to_end)
        self.assertEqual(probe[1:], (len(to_end), None))
        self.assertIsNone(req(payload=Source())._stream_source()[0])
        self.assertIsNone(req(payload=Source()).payloadSize)

    def test_negative_size(self):
        with self.assertRaises(ValueError) as cm:
            req(payload=Source(), payloadSize=-1)
        self.assertEqual(str(cm.exception),
                         "payloadSize must be >= 0 for a streaming (async-iterable) payload, got -1")
        r = req(payload=b"x", payloadSize=-1)
        self.assertFalse(r.is_streaming)
        self.assertEqual(resolve(r.payload), b"x")


class SerializeTest(unittest.TestCase):
    def test_versions(self):
        r = req()
        with self.assertRaises(ValueError) as cm:
            r.serialize(4)
        self.assertEqual(str(cm.exception), "invalid wire data: version must be 0..3")
        with self.assertRaises(ValueError) as cm:
            r.serializeHeader(version=4)
        self.assertEqual(str(cm.exception), "invalid wire data: version must be 0..3")
        for bad in (256, -1, 2 ** 70):
            with self.subTest(bad=bad):
                with self.assertRaises(OverflowError) as cm:
                    r.serialize(bad)
                self.assertEqual(str(cm.exception), "out of range integral type conversion attempted")
                self.assertEqual(cm.exception.__notes__, ["while processing 'version'"])
        for bad in (None, "1", 1.0):
            with self.subTest(bad=bad):
                with self.assertRaises(TypeError) as cm:
                    r.serialize(version=bad)
                self.assertEqual(cm.exception.__notes__, ["while processing 'version'"])
        v1 = r.serialize(1)
        self.assertNotEqual(v1, r.serialize())
        with self.assertRaises(ValueError) as cm:
            QZRequest.deserialize(v1)
        self.assertEqual(str(cm.exception), "invalid wire data: Unsupported version")
        self.assertEqual(r.serialize(0), r.serialize())

    def test_header_is_the_frames_prefix(self):
        for payload in (None, b"", b"x" * 1000, {"a": list(range(100))}):
            with self.subTest(payload=payload):
                r = req(payload=payload, cookies={"c": 1})
                frame, header = r.serialize(), r.serializeHeader()
                self.assertTrue(frame.startswith(header))

    def test_deserialize_takes_bytes_only(self):
        frame = req().serialize()

        class B(bytes):
            pass

        self.assertEqual(QZRequest.deserialize(B(frame)).serialize(), frame)
        self.assertEqual(QZRequest.try_deserialize_header(B(frame))[1], len(frame))
        for call in (QZRequest.deserialize, QZRequest.try_deserialize_header):
            for bad in (bytearray(frame), memoryview(frame), None):
                with self.subTest(call=call.__name__, bad=type(bad)):
                    with self.assertRaises(TypeError) as cm:
                        call(bad)
                    self.assertEqual(cm.exception.__notes__, ["while processing 'data'"])

    def test_wire_errors(self):
        frame = req(payload=b"abc").serialize()
        for data, message in ((frame + b"\x00", "invalid wire data: Trailing bytes"),
                              (frame[:-1], "truncated wire buffer"),
                              (b"\x40" + frame[1:], None)):
            with self.subTest(data=data.hex()):
                with self.assertRaises(ValueError) as cm:
                    QZRequest.deserialize(data)
                if message:
                    self.assertEqual(str(cm.exception), message)
        with self.assertRaises(ValueError):
            QZRequest.try_deserialize_header(b"\x40")
        with self.assertRaises(ValueError):
            QZRequest.try_deserialize_header(b"\xff" + frame[1:])

    def test_url_text_refused(self):
        for url, message in ((b"qz://h^/p", "invalid wire data: invalid url"),
                             (b"qz://h/\xff", "invalid wire data: invalid utf-8 in url")):
            frame = bytes([0x2A, 0x00, len(url)]) + url
            for call in (QZRequest.deserialize, QZRequest.try_deserialize_header):
                with self.subTest(url=url, call=call.__name__):
                    with self.assertRaises(ValueError) as cm:
                        call(frame)
                    self.assertEqual(str(cm.exception), message)

    def test_try_deserialize_header(self):
        frame = req().serialize()
        self.assertIsNone(QZRequest.try_deserialize_header(frame[:1]))
        got, offset, length = QZRequest.try_deserialize_header(frame)
        self.assertEqual((offset, length), (len(frame), 0))
        self.assertIsInstance(got, QZRequest)
        self.assertFalse(got.hasPayload)


class AssemblyServerTest(unittest.TestCase):
    def test_without_domain(self):
        r = req(cookies={"a": 1})
        with self.assertRaises(KeyError) as cm:
            r.assembly_server()
        self.assertEqual(cm.exception.args, ("domain",))
        self.assertEqual(r.cookies.to_dict(), {"a": 1})

    def test_classifies_and_writes(self):
        r = req(cookies={"client": {"domain": "a.core"}})
        self.assertIsNone(r.assembly_server())
        self.assertEqual(r.cookies["client"]["client-type"], 0)
        self.assertEqual(r.client.type, "qz")


if __name__ == "__main__":
    unittest.main()
