"""_QZResponse frames that could be read as a short form: an empty body never changes the
command, and a frame read whole or header-first means the same response."""
import unittest

from _qzobjects import TempDataObject, _QZResponse


def empty_raw():
    return TempDataObject.deserialize(b"")


class WrittenTest(unittest.TestCase):
    # (command, payload) -> frame, command read back, hasPayload read back, header length.
    ROWS = (
        ("", empty_raw, "24 40 00 00 00 00", "", True, 6),
        (b"", empty_raw, "34 40 00 00 00 00", b"", True, 6),
        (5, empty_raw, "14 00 05 00 00", 5, True, 5),
        ("\0\0\0\0", lambda: None, "24 00 00 00 00", "\0\0\0\0", False, 5),
        ("", lambda: None, "20", "", False, 1),
    )

    def test_round_trip(self):
        for command, payload, wire, command_back, has_payload, header_length in self.ROWS:
            with self.subTest(command=command, wire=wire):
                sent = _QZResponse(command, payload=payload())
                frame = sent.serialize()
                self.assertEqual(frame.hex(" "), wire.lower())
                back = _QZResponse.deserialize(frame)
                self.assertEqual(back.command_value, command_back)
                self.assertIs(type(back.command_value), type(command_back))
                self.assertIs(back.hasPayload, has_payload)
                self.assertEqual(back.serialize(), frame)
                head, offset, length = _QZResponse.try_deserialize_header(frame)
                self.assertEqual(head.command_value, command_back)
                self.assertEqual((offset, length), (header_length, len(frame) - header_length))


class ReceivedTest(unittest.TestCase):
    # frame -> command, hasPayload, the frame written again.
    ROWS = (
        ("24 00 00 00 00", "\0\0\0\0", False, "24 00 00 00 00"),
        ("26 00 00 00 00", "", True, "24 40 00 00 00 00"),
        ("25 00 03 61 62 63", "\0\x03abc", False, "25 00 03 61 62 63"),
        ("38 00 03 61 62 63 00 01 80", b"\0\x03abc\0\x01\x80", False, "38 00 03 61 62 63 00 01 80"),
    )

    def test_read_and_written_again(self):
        for wire, command, has_payload, again in self.ROWS:
            with self.subTest(wire=wire):
                back = _QZResponse.deserialize(bytes.fromhex(wire))
                self.assertEqual(back.command_value, command)
                self.assertIs(back.hasPayload, has_payload)
                self.assertEqual(back.serialize().hex(" "), again)
                head = _QZResponse.try_deserialize_header(bytes.fromhex(wire))[0]
                self.assertEqual(head.command_value, command)

    def test_header_first_waits_for_the_short_form(self):
        # A header to the end that a 14-byte short form could hold: header-first waits for it.
        self.assertIsNone(_QZResponse.try_deserialize_header(bytes.fromhex("3D 00 01 FF 00 01 80 AA")))
        # Nine bytes hold the whole short form; what follows is not looked at.
        head, offset, length = _QZResponse.try_deserialize_header(bytes.fromhex("38 00 03 61 62 63 00 01 80 EE"))
        self.assertEqual((head.command_value, offset, length), (b"\0\x03abc\0\x01\x80", 9, 0))


if __name__ == "__main__":
    unittest.main()
