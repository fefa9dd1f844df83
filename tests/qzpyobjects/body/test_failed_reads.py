"""A read of a received body that fails changes nothing: whatever raised (a value Python
cannot hold, a key it cannot hash, bytes that are no value, a broken container), the body is
sent afterwards exactly as it came, and the next read fails the same way. Only a read that
succeeds keeps the body unpacked. Containers and frames are written here from the wire rules."""
import unittest

from _qzobjects import DMPContainer, QZRequest, STPContainer, TempDataObject, _QZResponse
from streaming_helpers import drained, resolve

BAD = "invalid wire data: bad msgpack payload"


def zstd_raw_block(content):
    """A zstd frame holding `content` in one raw block: magic, single-segment header with a
    one-byte content size, a last raw block of that size."""
    n = len(content)
    return bytes.fromhex("28b52ffd20") + bytes([n, 1 | n << 3, 0, 0]) + content


def stp(value, flag="00"):
    """STP: type 00 02, version 0 (QuicVarint), the flag byte, the payload."""
    return bytes.fromhex("000200" + flag + value)


def stp_zstd(value):
    return bytes.fromhex("00020080") + zstd_raw_block(bytes.fromhex(value))


def dmp(value):
    """DMP: type 00 05, schema_kind 0, schema_name "s", version 0, the flag byte, the payload."""
    return bytes.fromhex("00050001730000" + value)


def request_frame(body):
    """F 2a (qz:quik:real, get, api), D 81 (body to the end, one-byte URL length), the URL."""
    url = b"qz://host/path"
    return bytes.fromhex("2a81") + bytes([len(url)]) + url + body


def response_frame(body):
    """Command true with a declared body: 06, then its length as a two-byte FrameVarint."""
    return bytes([0x06, len(body) >> 8, len(body) & 0xFF]) + body


# body, what every payload road raises, and whether the container itself is broken (then the
# container roads fail too, with the same error)
VALUE_ERROR = (ValueError, BAD)
CASES = [
    ("ext 5 in ext8", stp("c70105ab"), NotImplementedError, False),
    ("ext 5", stp("d405ab"), NotImplementedError, False),
    ("list as a key", stp("81910102"), TypeError, False),
    ("wide int, then a dict as a key", stp("92cc01818001"), TypeError, False),
    ("deep list as a key", stp("91" * 40 + "81910102"), TypeError, False),
    ("DMP ext 5 in ext8", dmp("c70105ab"), NotImplementedError, False),
    ("DMP list as a key", dmp("81910102"), TypeError, False),
    ("compressed ext 5 in ext8", stp_zstd("c70105ab"), NotImplementedError, False),
    ("compressed list as a key", stp_zstd("81910102"), TypeError, False),
    ("a byte after the value", stp("c0c0"), VALUE_ERROR, True),
    ("no value", stp(""), VALUE_ERROR, True),
    ("bad after a refused ext 5", stp("92d405abc1"), VALUE_ERROR, True),
    ("bad after a list key", stp("9281910102c1"), VALUE_ERROR, True),
    ("pretrained map", stp("c0", flag="c2"),
     (ValueError, "invalid wire data: pretrained map decompression not implemented"), True),
    ("not a container", bytes.fromhex("0007000000"), (ValueError, "invalid wire data: Invalid TempDataObject data"), True),
]


def tdo_road(read, held_from=TempDataObject):
    def road(body):
        held = held_from(body)
        return lambda: read(held), held.serialize
    return road


def message_road(parse, frame, read):
    def road(body):
        message = parse(frame(body))
        return lambda: read(message), message.serialize
    return road


def request_road(read):
    return message_road(QZRequest.deserialize, request_frame, read)


def response_road(read):
    return message_road(_QZResponse.deserialize, response_frame, read)


def request_tdo(body):
    return resolve(QZRequest.deserialize(request_frame(body)).tdo)


def response_tdo(body):
    return resolve(_QZResponse.deserialize(response_frame(body)).tdo)


# Each road makes its own object from the body: (read, what the object sends afterwards).
ROADS = [
    ("payload", tdo_road(lambda held: held.payload)),
    ("container", tdo_road(lambda held: held.container)),
    ("request.payload", request_road(lambda m: resolve(m.payload))),
    ("request.tdo.payload", tdo_road(lambda held: held.payload, request_tdo)),
    ("request.iter.payload", request_road(lambda m: drained(m.iter.payload()))),
    ("response._payload_now", response_road(lambda m: m._payload_now())),
    ("response.payload", response_road(lambda m: resolve(m.payload))),
    ("response.tdo.payload", tdo_road(lambda held: held.payload, response_tdo)),
    ("response.iter.payload", response_road(lambda m: drained(m.iter.payload()))),
]


def reads_value(road):
    return road.endswith("payload") and "iter" not in road or road == "response._payload_now"


class FailedReadTest(unittest.TestCase):
    def assert_raises_as(self, expected, read):
        kind, text = expected if isinstance(expected, tuple) else (expected, None)
        with self.assertRaises(kind) as cm:
            read()
        if text is not None:
            self.assertEqual(str(cm.exception), text)

    def test_failed_reads_send_the_body_as_it_came(self):
        for why, body, raised, broken in CASES:
            for road, make in ROADS:
                with self.subTest(why=why, road=road):
                    read, sends = make(body)
                    before = sends()
                    self.assertTrue(before.endswith(body))
                    if "iter" in road:  # reads a copy of the body, its value left packed
                        try:
                            read()
                        except ValueError:
                            pass
                    elif reads_value(road) or broken:
                        for _ in range(2):
                            self.assert_raises_as(raised, read)
                    else:
                        continue  # the container road reads no Python value: it succeeds
                    self.assertEqual(sends().hex(), before.hex())

    def test_container_objects_stay_as_they_were_read(self):
        for why, body, raised, broken in CASES:
            kind = DMPContainer if body[:2] == b"\x00\x05" else STPContainer
            with self.subTest(why=why):
                if broken:
                    self.assertRaises(ValueError, kind.deserialize, body)
                    continue
                read = kind.deserialize(body)
                before = read.serialize()
                self.assert_raises_as(raised, lambda: read.payload)
                self.assertEqual(read.serialize(), before)

    def test_a_read_that_succeeds_keeps_the_body(self):
        # The container road reads no Python value: ext 5 is a valid value, sent on as the
        # encoder writes it, and the payload road still fails afterwards.
        held = TempDataObject(stp("c70105ab"))
        self.assertIsInstance(held.container, STPContainer)
        self.assertEqual(held.serialize(), stp("d405ab"))
        self.assertRaises(NotImplementedError, lambda: held.payload)
        self.assertEqual(held.serialize(), stp("d405ab"))
        for body, kept, value in ((stp("92cc01a161"), stp("9201a161"), [1, "a"]),
                                  (stp_zstd("92cc01c0"), None, [1, None])):
            for road, make in ROADS:
                if not reads_value(road):
                    continue
                with self.subTest(body=body.hex(), road=road):
                    read, sends = make(body)
                    before = sends()
                    self.assertEqual(read(), value)
                    after = sends()
                    self.assertNotEqual(after, before)
                    if kept is not None:
                        self.assertTrue(after.endswith(kept))
                    self.assertEqual(read(), value)
                    self.assertEqual(sends(), after)


if __name__ == "__main__":
    unittest.main()
