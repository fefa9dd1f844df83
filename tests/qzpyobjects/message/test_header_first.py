"""Header-first reading: every prefix of a set of request and response frames through
try_deserialize_header gives None until the header is complete, then the header that
deserialize reads from the whole frame; and a byte stream of many frames is split by it."""
import random
import unittest

from _qzobjects import QZRequest, TempDataObject, Url, _QZResponse
from streaming_helpers import Source


# Incompressible, so the frame really carries it (text inTypes are compressed by default).
NOISE = random.Random(11).randbytes(5000)


def request_frames():
    url = Url("qz://example.core:8080/a/b?x=1&y=text#frag")
    return [
        QZRequest("get", Url("qz://h/p")).serialize(),
        QZRequest("POST", url, payload={"k": list(range(300))}, cookies={"s": "v" * 200, "n": {"m": 1}},
                  transport="qz:quik:dev", route="qz:net").serialize(),
        QZRequest("options", url, payload=TempDataObject.ITP("txt", NOISE),
                  cookies={"c": 1}).serialize(),
        QZRequest("qz:sys", Url("qz://[::1]:9/"), transport="t" * 255, route="r").serialize(),
    ]


def response_frames():
    return [
        _QZResponse(200, payload="body").serialize(),
        _QZResponse("qz:app:longer-than-fourteen", cookies={"a": [1, 2, 3]}).serialize(),
        _QZResponse(b"\x01" * 40, payload=TempDataObject.ITP("bin", NOISE[::-1])).serialize(),
        _QZResponse(True, cookies={"k": "v"}, payload=None).serialize(),
    ]


def request_view(r):
    return (r.method, r.url.toString(), r.transport, r.route, r.cookies.to_dict())


def response_view(r):
    return (r.command_value, r.cookies.to_dict())


class PrefixTest(unittest.TestCase):
    def check(self, cls, frames, view):
        for frame in frames:
            whole = cls.deserialize(frame)
            header_length = len(whole.serializeHeader()) if not isinstance(whole, QZRequest) else None
            first = None
            for end in range(len(frame) + 1):
                got = cls.try_deserialize_header(frame[:end])
                if got is None:
                    self.assertIsNone(first, "None again after the header was complete at %s" % first)
                    continue
                if first is None:
                    first = end
                message, offset, length = got
                self.assertIs(type(message), cls)
                self.assertEqual(offset, first)
                self.assertFalse(message.hasPayload)
                self.assertEqual(view(message), view(whole))
                self.assertEqual(length, len(frame) - offset)
            self.assertIsNotNone(first, frame[:20].hex())
            if header_length is not None:
                self.assertEqual(first, header_length)
            body = frame[first:]
            self.assertEqual(whole.payloadSize, len(body) if body else None)

    def test_requests(self):
        self.check(QZRequest, request_frames(), request_view)

    def test_responses(self):
        self.check(_QZResponse, response_frames(), response_view)

    def test_stream_headers_declare_their_bodies(self):
        cases = [
            (QZRequest("post", Url("qz://h/p"), payload=Source(), payloadSize=1234, cookies={"a": 1}), 1234),
            (QZRequest("post", Url("qz://h/p"), payload=Source()), None),
            (_QZResponse(200, payload=Source(), payloadSize=0), 0),
            (_QZResponse(200, payload=Source(), cookies={"a": 1}), None),
        ]
        for message, length in cases:
            cls = type(message)
            header = message.serializeHeader()
            with self.subTest(cls=cls.__name__, length=length):
                for end in range(len(header)):
                    self.assertIsNone(cls.try_deserialize_header(header[:end]))
                parsed, offset, declared = cls.try_deserialize_header(header + b"tail")
                self.assertEqual((offset, declared), (len(header), length))
                self.assertEqual(parsed.cookies.to_dict(), message.cookies.to_dict())


class StreamTest(unittest.TestCase):
    def test_frames_split_from_one_byte_stream(self):
        frames = request_frames() * 3
        stream = b"".join(frames)
        found = []
        at = 0
        while at < len(stream):
            # Feed the reader growing windows, as a socket would deliver them.
            end = at
            while True:
                end = min(end + 5, len(stream))
                got = QZRequest.try_deserialize_header(stream[at:end])
                if got is not None:
                    break
                self.assertLess(end, len(stream))
            _, offset, length = got
            found.append(stream[at:at + offset + length])
            at += offset + length
        self.assertEqual(found, frames)


if __name__ == "__main__":
    unittest.main()
