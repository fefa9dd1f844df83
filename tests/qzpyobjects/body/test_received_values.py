"""A received STP or DMP value, once its body is unpacked, is sent on as the encoder writes
the value: on every road that unpacks a body, whatever form the peer chose."""
import unittest

from _qzobjects import DMPContainer, QZRequest, STPContainer, TempDataObject, Url, _QZResponse
from streaming_helpers import drained, resolve

STP = bytes.fromhex("00020000")
DMP = bytes.fromhex("00050001730000")
BAD = "invalid wire data: bad msgpack payload"
URL = Url("qz://host/path")

# value as received -> as sent on
FORMS = [
    ("d411ab", "c401ab"),  # extension 17 reads as bytes
    ("cc05", "05"),
    ("ca3fc00000", "cb3ff8000000000000"),
    ("d903616263", "a3616263"),
    ("d7ff0000000000000001", "d6ff00000001"),
    ("d1 7fff", "cd7fff"),
    ("92 a161 dc0000", "92a16190"),
    ("d5 25 cc05", "d42505"),  # a boxed value, its header following its inner value
    ("93 01 a3616263 cb3ff8000000000000", "9301a3616263cb3ff8000000000000"),
]


def depth(value):
    levels = 0
    while isinstance(value, list):
        levels += 1
        value = value[0] if value else None
    return levels


def received_request(body):
    return QZRequest.deserialize(QZRequest("GET", URL, payload=TempDataObject(body)).serialize())


def received_response(body):
    return _QZResponse.deserialize(_QZResponse("ok", payload=TempDataObject(body)).serialize())


def container_roads(body):
    """Each road through the body classes: the container bytes it sends once unpacked."""
    kind = STPContainer if body[:2] == STP[:2] else DMPContainer

    def after(read):
        held = TempDataObject(body)
        getattr(held, read)
        return held.serialize()

    return {
        "container": lambda: kind.deserialize(body).serialize(),
        "unpacked": lambda: TempDataObject.deserialize(body, True).serialize(),
        "after payload": lambda: after("payload"),
        "after container": lambda: after("container"),
    }


def message_roads(body):
    """Each road through a received message: what it reports and sends once unpacked."""

    def request():
        read = received_request(body)
        resolve(read.payload)
        return read

    def response():
        read = received_response(body)
        read._payload_now()
        return read

    return {"request": request, "response": response}


class SentOnTest(unittest.TestCase):
    def test_each_form_through_the_body_classes(self):
        for head in (STP, DMP):
            for given, sent in FORMS:
                body, expected = head + bytes.fromhex(given), head + bytes.fromhex(sent)
                for road, call in container_roads(body).items():
                    with self.subTest(body=body.hex(), road=road):
                        self.assertEqual(call().hex(), expected.hex())

    def test_each_form_through_received_messages(self):
        for head in (STP, DMP):
            for given, sent in FORMS:
                body, expected = head + bytes.fromhex(given), head + bytes.fromhex(sent)
                for road, call in message_roads(body).items():
                    with self.subTest(body=body.hex(), road=road):
                        read = call()
                        self.assertTrue(read.serialize().endswith(expected))
                        self.assertEqual(read.payloadSize, len(expected))
                        self.assertEqual(drained(read.iter.raw()).hex(), expected.hex())
                        self.assertEqual(resolve(read.tdo).serialize().hex(), expected.hex())

    def test_bytes_as_the_encoder_writes_them_are_sent_as_they_came(self):
        for value in ("c0", "92a161cd0100", "c70325d425c0", "91" * 512 + "c0"):
            body = STP + bytes.fromhex(value)
            for road, call in container_roads(body).items():
                with self.subTest(value=value[:20], road=road):
                    self.assertEqual(call(), body)


class RefusedTest(unittest.TestCase):
    """513 nested containers read back but cannot be written."""

    def test_too_deep_to_encode(self):
        for value in (b"\x91" * 513 + b"\xc0", b"\x91" * 512 + b"\xdc\x00\x00"):
            for head, kind in ((STP, STPContainer), (DMP, DMPContainer)):
                body = head + value
                self.assertEqual(depth(kind.deserialize(body).payload), 513)
                for road, call in list(container_roads(body).items()) + list(message_roads(body).items()):
                    with self.subTest(head=head.hex(), road=road):
                        with self.assertRaises(ValueError) as cm:
                            call().serialize()
                        self.assertEqual(str(cm.exception), BAD)


class EmptyContainerTest(unittest.TestCase):
    """An empty array or map in a wide form is sent as no body, as 90 or 80 would be."""

    def test_wide_empty_container_sends_no_body(self):
        for value, sent in (("dc0000", "90"), ("dd00000000", "90"), ("de0000", "80")):
            body, expected = STP + bytes.fromhex(value), STP + bytes.fromhex(sent)
            with self.subTest(value=value):
                request = received_request(body)
                self.assertEqual(request.payloadSize, len(body))
                self.assertEqual(resolve(request.payload), [] if sent == "90" else {})
                self.assertEqual(request.serialize(), QZRequest("GET", URL).serialize())
                self.assertEqual(request.payloadSize, len(expected))
                self.assertEqual(drained(request.iter.raw()), expected)
                response = received_response(body)
                response._payload_now()
                self.assertEqual(response.serialize(), _QZResponse("ok").serialize())
                self.assertEqual(TempDataObject.deserialize(body, True).serialize(), expected)


if __name__ == "__main__":
    unittest.main()
