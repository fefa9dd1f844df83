"""_QZResponse: commands through the frame, the short forms, the stream header, subclassing,
and the members it shares with QZRequest."""
import unittest

from _qzobjects import CommandObject, Cookies, PayloadIter, TempDataObject, _QZResponse
from streaming_helpers import STREAMING, Source, resolve


class ShapeTest(unittest.TestCase):
    def test_class(self):
        self.assertEqual(_QZResponse.__module__, "qzpyobjects.net.objects")
        self.assertEqual(_QZResponse.__text_signature__, "(command, payload=None, cookies=None, payloadSize=None)")
        for name, signature in (("_stream_source", "($self)"), ("_payload_now", "($self)"),
                                ("serialize", "($self)"), ("serializeHeader", "($self)"),
                                ("deserialize", "(data)"), ("try_deserialize_header", "(data)")):
            with self.subTest(name):
                self.assertEqual(getattr(_QZResponse, name).__text_signature__, signature)
        r = _QZResponse("ok")
        self.assertTrue(repr(r).startswith("<qzpyobjects.net.objects._QZResponse object at 0x"))
        with self.assertRaises(AttributeError):
            r.__dict__

    def test_subclass(self):
        class Response(_QZResponse):
            def __init__(self, command, **kw):
                self.extra = command

        r = Response("ok", payload=[1, 2])
        self.assertIs(type(r), Response)
        self.assertEqual(r.extra, "ok")
        self.assertEqual(r._payload_now(), [1, 2])
        back = Response.deserialize(r.serialize())
        self.assertIs(type(back), _QZResponse)
        probe = Response.try_deserialize_header(r.serialize())
        self.assertIs(type(probe[0]), _QZResponse)

        class Slotted(_QZResponse):
            __slots__ = ()

        self.assertIs(type(Slotted(200)), Slotted)
        self.assertEqual(Slotted(200).command_value, 200)
        # Instances of both subclasses are freed through their own type.
        for _ in range(1000):
            Response(1)
            Slotted(b"x")


class CommandTest(unittest.TestCase):
    def test_ok(self):
        r = _QZResponse("ok")
        self.assertEqual(r.command_value, "ok")
        self.assertIsInstance(r.command, CommandObject)
        self.assertEqual(r.serialize(), b"\x02")
        back = _QZResponse.deserialize(b"\x02")
        self.assertIs(back.command_value, True)

    def test_round_trip_keeps_kind(self):
        for command in (True, False, 0, 200, 2 ** 62 - 1, "qz:app:404", "", b"\x00\xff", b""):
            with self.subTest(command=command):
                back = _QZResponse.deserialize(_QZResponse(command).serialize())
                self.assertIs(type(back.command_value), type(command))
                self.assertEqual(back.command_value, command)

    def test_refused(self):
        with self.assertRaises(OverflowError):
            _QZResponse(-1)
        with self.assertRaises(OverflowError):
            _QZResponse(2 ** 64)
        big = _QZResponse(2 ** 62)
        with self.assertRaises(ValueError) as cm:
            big.serialize()
        self.assertEqual(str(cm.exception), "value too large for wire encoding")
        for bad in (1.5, None, [1]):
            with self.subTest(bad=bad):
                with self.assertRaises(TypeError) as cm:
                    _QZResponse(bad)
                self.assertEqual(str(cm.exception), "Command must be str, int, bool or bytes")
                self.assertFalse(getattr(cm.exception, "__notes__", None))

    def test_construction_order(self):
        # payloadSize, then the stream probe, then the body, then the command, then cookies.
        with self.assertRaises(TypeError) as cm:
            _QZResponse(1.5, payloadSize="x", cookies=5)
        self.assertEqual(cm.exception.__notes__, ["while processing 'payloadSize'"])
        with self.assertRaises(ValueError) as cm:
            _QZResponse(1.5, payload=Source(), payloadSize=-3)
        self.assertTrue(str(cm.exception).endswith("got -3"))
        with self.assertRaises(TypeError) as cm:
            _QZResponse(1.5, cookies=5)
        self.assertEqual(str(cm.exception), "Command must be str, int, bool or bytes")
        with self.assertRaises(TypeError) as cm:
            _QZResponse(1, cookies=5)
        self.assertEqual(str(cm.exception), "cookies must be a dict, Cookies or None")


class FrameTest(unittest.TestCase):
    def test_streaming_header(self):
        self.assertEqual(_QZResponse(True, payload=Source(), payloadSize=100).serializeHeader().hex(), "060064")
        self.assertEqual(_QZResponse(True, payload=Source()).serializeHeader().hex(), "07")
        with self.assertRaises(ValueError) as cm:
            _QZResponse(True, payload=Source()).serialize()
        self.assertEqual(str(cm.exception), STREAMING)

    def test_header_is_the_frames_prefix(self):
        for kw in ({}, {"payload": b"x" * 5000}, {"payload": {"a": 1}, "cookies": {"c": [1, 2]}}):
            with self.subTest(kw=kw):
                r = _QZResponse("qz:app:accepted-here", **kw)  # too long for a short form
                frame = r.serialize()
                header = r.serializeHeader()
                self.assertTrue(frame.startswith(header))
                probe = _QZResponse.try_deserialize_header(frame)
                self.assertEqual(probe[1], len(header))
                self.assertEqual(probe[2], len(frame) - len(header))

    def test_short_forms_and_header_first(self):
        self.assertEqual(_QZResponse.try_deserialize_header(b"\x02")[1:], (1, 0))
        self.assertIsNone(_QZResponse.try_deserialize_header(b"\x15"))
        self.assertIsNone(_QZResponse.try_deserialize_header(b""))

    def test_data_must_be_bytes(self):
        for call in (_QZResponse.deserialize, _QZResponse.try_deserialize_header):
            with self.subTest(call.__name__):
                with self.assertRaises(TypeError) as cm:
                    call(bytearray(b"\x02"))
                self.assertEqual(cm.exception.__notes__, ["while processing 'data'"])

    def test_wire_errors(self):
        frame = _QZResponse(200, payload=b"abc").serialize()
        with self.assertRaises(ValueError) as cm:
            _QZResponse.deserialize(frame + b"\x00")
        self.assertEqual(str(cm.exception), "invalid wire data: Trailing bytes")
        with self.assertRaises(ValueError) as cm:
            _QZResponse.deserialize(frame[:-1])
        self.assertEqual(str(cm.exception), "truncated wire buffer")


class BodyTest(unittest.TestCase):
    def test_payload_now_unpacks_once(self):
        value = {"rows": list(range(50)), "name": "x"}
        r = _QZResponse.deserialize(_QZResponse("ok", payload=value).serialize())
        self.assertEqual(r._payload_now(), value)
        self.assertEqual(r._payload_now(), value)
        self.assertEqual(resolve(r.payload), value)

    def test_members_as_the_request(self):
        r = _QZResponse("ok")
        self.assertTrue(r.hasPayload)
        self.assertEqual(r.payloadSize, 5)
        self.assertIsNone(r._payload_now())
        self.assertFalse(r.is_streaming)
        self.assertIsNone(r._stream_source())
        self.assertIsInstance(r.iter, PayloadIter)
        self.assertIsInstance(resolve(r.tdo), TempDataObject)
        parsed = _QZResponse.deserialize(r.serialize())
        self.assertFalse(parsed.hasPayload)
        self.assertIsNone(parsed.payloadSize)
        self.assertIsNone(resolve(parsed.tdo))

    def test_streaming(self):
        src = Source()
        r = _QZResponse("ok", payload=src, payloadSize=7)
        self.assertTrue(r.is_streaming)
        self.assertFalse(r.hasPayload)
        self.assertEqual(r.payloadSize, 7)
        self.assertEqual(r._stream_source(), (7, src))
        self.assertIsNone(r._payload_now())
        with self.assertRaises(ValueError) as cm:
            r.iter
        self.assertEqual(str(cm.exception), STREAMING)

    def test_damaged_body(self):
        frame = _QZResponse(200, payload=[1, 2, 3]).serialize()
        bad = frame[:-4] + b"\x9f" + frame[-3:]
        r = _QZResponse.deserialize(bad)
        for _ in range(2):
            with self.assertRaises(ValueError):
                r._payload_now()
        self.assertEqual(r.serialize(), bad)

    def test_cookies(self):
        r = _QZResponse("ok", cookies={"a": 1})
        taken = r.cookies
        r.cookies = {"b": 2}
        self.assertEqual((taken.to_dict(), r.cookies.to_dict()), ({"a": 1}, {"b": 2}))
        with self.assertRaises(TypeError):
            r.cookies = 5
        self.assertEqual(r.cookies.to_dict(), {"b": 2})
        with self.assertRaises(AttributeError) as cm:
            del r.cookies
        self.assertEqual(str(cm.exception), "property has no deleter")
        r.cookies = Cookies()
        self.assertEqual(r.serialize(), b"\x02")
        back = _QZResponse.deserialize(_QZResponse(1, cookies={"x": "y"}).serialize())
        self.assertEqual(back.cookies.to_dict(), {"x": "y"})


if __name__ == "__main__":
    unittest.main()
