import random
import unittest

from _qzobjects import user_friendly_decode, user_friendly_encode

FULL = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"


def base62_model(data):
    """An independent reading of the text form: the bytes as one big-endian integer in base 62."""
    n = int.from_bytes(data, "big")
    if n == 0:
        return "A"
    digits = []
    while n:
        n, r = divmod(n, 62)
        digits.append(FULL[r])
    return "".join(reversed(digits))


def bytes_of(n):
    return n.to_bytes((n.bit_length() + 7) // 8, "big")


class UserFriendlyEncodeTest(unittest.TestCase):
    def test_table(self):
        cases = [
            (b"", "A"), (b"\x00", "A"), (b"\x01", "B"), (b"\xff", "EH"), (b"\x00\xff", "EH"),
            (b"\x01\x00", "EI"), (b"abc", "awSX"), (b"\x00\x00\x00", "A"), (bytes([61]), "9"), (bytes([62]), "BA"),
        ]
        for data, text in cases:
            with self.subTest(data=data):
                self.assertEqual(user_friendly_encode(data), text)

    def test_agrees_with_base62_and_round_trips(self):
        rng = random.Random(11)
        samples = [rng.randbytes(n) for n in (1, 2, 7, 8, 9, 31, 32, 33, 100, 4096)]
        samples += [b"\x00\x00" + rng.randbytes(20), b"\xff" * 64, b"\x00" * 50]
        for data in samples:
            with self.subTest(size=len(data)):
                text = user_friendly_encode(data)
                self.assertIs(type(text), str)
                self.assertEqual(text, base62_model(data))
                self.assertEqual(user_friendly_decode(text), data.lstrip(b"\x00"))

    def test_keyword_and_subclass(self):
        class B(bytes):
            pass

        self.assertEqual(user_friendly_encode(d=B(b"\xff")), "EH")

    def test_argument_errors(self):
        for value, type_name in ((bytearray(b"x"), "bytearray"), ("x", "str"), (memoryview(b"x"), "memoryview")):
            with self.subTest(type_name=type_name):
                with self.assertRaises(TypeError) as cm:
                    user_friendly_encode(value)
                self.assertEqual(str(cm.exception), f"'{type_name}' object is not an instance of 'bytes'")
                self.assertEqual(cm.exception.__notes__, ["while processing 'd'"])
        with self.assertRaises(TypeError) as cm:
            user_friendly_encode()
        self.assertEqual(str(cm.exception), "user_friendly_encode() missing 1 required positional argument: 'd'")


class UserFriendlyDecodeTest(unittest.TestCase):
    def test_table(self):
        cases = [
            ("A", b""), ("", b""), ("---", b""), ("-", b""), ("AAA", b""), ("B", b"\x01"), ("EH", b"\xff"),
            ("2-5-5", b"\xff"), ("255-", b"\xff"), ("-255", b"\xff"), ("1-0", b"\x0a"), ("10", b"\x0d\x0a"),
            ("awSX", b"abc"), ("0-0-0-1", b"\x01"),
            ("1-" + "0" * 40, bytes_of(10**40)),
        ]
        for text, data in cases:
            with self.subTest(text=text):
                self.assertEqual(user_friendly_decode(text), data)

    def test_long_text(self):
        digits = "".join(random.Random(3).choice(FULL) for _ in range(3000))
        n = 0
        for ch in digits:
            n = n * 62 + FULL.index(ch)
        self.assertEqual(user_friendly_decode(digits), bytes_of(n))

    def test_invalid_characters(self):
        # The offending byte is shown as the character with that code, quoted and escaped as a
        # debug rendering does; a non-ASCII character shows the first byte of its UTF-8 form.
        cases = [
            ("A-1", "'A'"), ("a!", "'!'"), ("1-x", "'x'"), ("a b", "' '"), ('a"', "'\"'"),
            ("é", "'Ã'"), ("\u00a0", "'Â'"), ("€", "'â'"), ("😀", "'ð'"), ("1-٣", "'Ù'"),
            ("a'", "'\\''"), ("a\\", "'\\\\'"), ("a\n", "'\\n'"), ("a\r", "'\\r'"), ("a\t", "'\\t'"),
            ("a\x00", "'\\0'"), ("a\x01", "'\\u{1}'"), ("a\x1b", "'\\u{1b}'"), ("a\x7f", "'\\u{7f}'"),
            ("1-2\n", "'\\n'"),
        ]
        for text, quoted in cases:
            with self.subTest(text=text):
                with self.assertRaises(ValueError) as cm:
                    user_friendly_decode(text)
                self.assertIs(type(cm.exception), ValueError)
                self.assertEqual(str(cm.exception), "invalid userFriendly char " + quoted)
                self.assertFalse(hasattr(cm.exception, "__notes__"))

    def test_first_bad_character_is_reported(self):
        with self.assertRaises(ValueError) as cm:
            user_friendly_decode("ab!?")
        self.assertEqual(str(cm.exception), "invalid userFriendly char '!'")

    def test_str_subclass_accepted(self):
        class S(str):
            pass

        self.assertEqual(user_friendly_decode(c=S("EH")), b"\xff")

    def test_argument_errors(self):
        for value, type_name in ((b"A", "bytes"), (bytearray(b"A"), "bytearray"), (5, "int")):
            with self.subTest(type_name=type_name):
                with self.assertRaises(TypeError) as cm:
                    user_friendly_decode(value)
                self.assertEqual(str(cm.exception), f"'{type_name}' object is not an instance of 'str'")
                self.assertEqual(cm.exception.__notes__, ["while processing 'c'"])
        with self.assertRaises(UnicodeEncodeError) as cm:
            user_friendly_decode("A\ud800")
        self.assertEqual(cm.exception.__notes__, ["while processing 'c'"])
        with self.assertRaises(TypeError) as cm:
            user_friendly_decode("A", "B")
        self.assertEqual(str(cm.exception), "user_friendly_decode() takes 1 positional arguments but 2 were given")


class SignatureTest(unittest.TestCase):
    def test_text_signatures(self):
        for function, signature in ((user_friendly_encode, "(d)"), (user_friendly_decode, "(c)")):
            with self.subTest(function=function.__name__):
                self.assertEqual(function.__text_signature__, signature)
                self.assertTrue(function.__doc__)


if __name__ == "__main__":
    unittest.main()
