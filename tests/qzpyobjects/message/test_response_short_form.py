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
    # frame -> command read whole, hasPayload, the frame written again, command read header first.
    ROWS = (
        ("24 00 00 00 00", "\0\0\0\0", False, "24 00 00 00 00", "\0\0\0\0"),
        ("26 00 00 00 00", "", True, "24 40 00 00 00 00", ""),
        # A header with a body to the end, or the short form of six bytes: only a reader that
        # knows the frame ends here can take it for the short form.
        ("25 00 03 61 62 63", "\0\x03abc", False, "25 00 03 61 62 63", "abc"),
        ("38 00 03 61 62 63 00 01 80", b"\0\x03abc\0\x01\x80", False, "38 00 03 61 62 63 00 01 80",
         b"\0\x03abc\0\x01\x80"),
    )

    def test_read_and_written_again(self):
        for wire, command, has_payload, again, header_first in self.ROWS:
            with self.subTest(wire=wire):
                back = _QZResponse.deserialize(bytes.fromhex(wire))
                self.assertEqual(back.command_value, command)
                self.assertIs(back.hasPayload, has_payload)
                self.assertEqual(back.serialize().hex(" "), again)
                head = _QZResponse.try_deserialize_header(bytes.fromhex(wire))[0]
                self.assertEqual(head.command_value, header_first)

    def test_header_first_takes_the_short_form_only_where_the_header_ends_the_frame(self):
        # A header with a body to the end is read by the header rule, whatever follows it.
        head, offset, length = _QZResponse.try_deserialize_header(bytes.fromhex("3D 00 01 FF 00 01 80 AA"))
        self.assertEqual((head.command_value, head.cookies.wire_bytes(), offset, length), (b"\xff", b"\x80", 7, None))
        # Cookies and no body: the frame ends after nine bytes, the short form's length.
        head, offset, length = _QZResponse.try_deserialize_header(bytes.fromhex("38 00 03 61 62 63 00 01 80 EE"))
        self.assertEqual((head.command_value, offset, length), (b"\0\x03abc\0\x01\x80", 9, 0))


def varint(n):
    """The two-byte FrameVarint of a length below 2^14."""
    return bytes([n >> 8, n & 0xFF])


class StreamedHeaderTest(unittest.TestCase):
    """Headers of streamed responses as a writer that takes the shortest widths makes them: the
    kind, the cookies flag and a body to the end in the first byte, then the command's length
    and bytes, then the cookie section. Some of them are no longer than a short form."""

    COMMANDS = ("", "a", "ab", "abc", "abcdefgh", b"", b"b", b"bc", b"bcd")
    COOKIES = (b"", b"\x80", b"\x81\xa1k\xa0")
    BODIES = (0, 1, 2, 3, 8, 40)

    def test_header_first_reads_the_header_and_a_body_to_the_end(self):
        for command in self.COMMANDS:
            raw = command if isinstance(command, bytes) else command.encode()
            for cookies in self.COOKIES:
                first = (0x30 if isinstance(command, bytes) else 0x20) | (0x0D if cookies else 0x05)
                header = bytes([first]) + varint(len(raw)) + raw
                if cookies:
                    header += varint(len(cookies)) + cookies
                for body in self.BODIES:
                    with self.subTest(header=header.hex(" "), body=body):
                        read = _QZResponse.try_deserialize_header(header + bytes(range(1, body + 1)))
                        self.assertIsNotNone(read)
                        head, offset, length = read
                        self.assertEqual((head.command_value, offset, length), (command, len(header), None))
                        self.assertEqual(head.cookies.wire_bytes() or b"", cookies)
                        self.assertIs(type(head.command_value), type(command))


if __name__ == "__main__":
    unittest.main()
