import random
import unittest

from _qzobjects import m1_fast_decrypt, m1_fast_encrypt, user_friendly_decode, user_friendly_encode

AUTH_FAILED = "m1 AEAD authentication failed"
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


class M1Test(unittest.TestCase):
    KEYS = [b"", b"k", b"secret key", bytes(range(256)) * 3]

    def test_round_trips_and_length(self):
        rng = random.Random(7)
        for key in self.KEYS:
            for size in (0, 1, 15, 16, 17, 31, 32, 33, 1000, 65539):
                plain = rng.randbytes(size)
                with self.subTest(key=len(key), size=size):
                    blob = m1_fast_encrypt(plain, key)
                    self.assertIs(type(blob), bytes)
                    self.assertEqual(len(blob), size + 32)
                    self.assertEqual(m1_fast_decrypt(blob, key), plain)

    def test_empty_plaintext_under_empty_key(self):
        blob = m1_fast_encrypt(b"", b"")
        self.assertEqual(len(blob), 32)
        self.assertEqual(m1_fast_decrypt(blob, b""), b"")

    def test_deterministic_per_key(self):
        plain = b"the same message"
        self.assertEqual(m1_fast_encrypt(plain, b"k1"), m1_fast_encrypt(plain, b"k1"))
        self.assertNotEqual(m1_fast_encrypt(plain, b"k1"), m1_fast_encrypt(plain, b"k2"))
        self.assertNotEqual(m1_fast_encrypt(plain, b""), m1_fast_encrypt(plain, b"\x00"))

    def test_keyword_arguments_and_bytes_subclass(self):
        class B(bytes):
            pass

        blob = m1_fast_encrypt(key=B(b"k"), plain=B(b"hello"))
        self.assertEqual(blob, m1_fast_encrypt(b"hello", b"k"))
        self.assertEqual(m1_fast_decrypt(key=b"k", enc=B(blob)), b"hello")

    def assert_auth_failed(self, blob, key):
        with self.assertRaises(ValueError) as cm:
            m1_fast_decrypt(blob, key)
        self.assertIs(type(cm.exception), ValueError)
        self.assertEqual(str(cm.exception), AUTH_FAILED)
        self.assertFalse(hasattr(cm.exception, "__notes__"))

    def test_wrong_key(self):
        blob = m1_fast_encrypt(b"payload", b"right")
        for key in (b"", b"wrong", b"righ", b"right\x00", b"Right"):
            with self.subTest(key=key):
                self.assert_auth_failed(blob, key)

    def test_every_altered_byte_is_refused(self):
        key = b"k"
        blob = m1_fast_encrypt(b"0123456789", key)
        for i in range(len(blob)):
            for bit in (0x01, 0x80):
                altered = bytearray(blob)
                altered[i] ^= bit
                with self.subTest(position=i, bit=bit):
                    self.assert_auth_failed(bytes(altered), key)

    def test_cut_and_extended_blobs_are_refused(self):
        key = b"k"
        blob = m1_fast_encrypt(b"0123456789", key)
        for size in range(len(blob)):
            with self.subTest(size=size):
                self.assert_auth_failed(blob[:size], key)
        for suffix in (b"\x00", b"x" * 16):
            self.assert_auth_failed(blob + suffix, key)
        self.assert_auth_failed(blob[1:], key)
        for short in (b"", b"\x00" * 16, b"\x00" * 31):
            self.assert_auth_failed(short, b"")

    def test_argument_errors(self):
        cases = [
            (lambda: m1_fast_encrypt(bytearray(b"x"), b"k"), "'bytearray' object is not an instance of 'bytes'", "plain"),
            (lambda: m1_fast_encrypt("x", b"k"), "'str' object is not an instance of 'bytes'", "plain"),
            (lambda: m1_fast_encrypt(b"x", "k"), "'str' object is not an instance of 'bytes'", "key"),
            (lambda: m1_fast_encrypt(b"x", memoryview(b"k")), "'memoryview' object is not an instance of 'bytes'", "key"),
            (lambda: m1_fast_encrypt(1, "k"), "'int' object is not an instance of 'bytes'", "plain"),
            (lambda: m1_fast_decrypt(None, b"k"), "'None' is not an instance of 'bytes'", "enc"),
            (lambda: m1_fast_decrypt(b"x" * 40, bytearray(b"k")), "'bytearray' object is not an instance of 'bytes'", "key"),
        ]
        for call, message, name in cases:
            with self.subTest(message=message, name=name):
                with self.assertRaises(TypeError) as cm:
                    call()
                self.assertEqual(str(cm.exception), message)
                self.assertEqual(cm.exception.__notes__, [f"while processing '{name}'"])

    def test_binding_errors(self):
        cases = [
            (lambda: m1_fast_encrypt(b""), "m1_fast_encrypt() missing 1 required positional argument: 'key'"),
            (lambda: m1_fast_decrypt(), "m1_fast_decrypt() missing 2 required positional arguments: 'enc' and 'key'"),
            (lambda: m1_fast_encrypt(b"", b"", b""), "m1_fast_encrypt() takes 2 positional arguments but 3 were given"),
            (lambda: m1_fast_encrypt(b"", plain=b""), "m1_fast_encrypt() got multiple values for argument 'plain'"),
            (lambda: m1_fast_decrypt(b"", b"", nonce=b""), "m1_fast_decrypt() got an unexpected keyword argument 'nonce'"),
        ]
        for call, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(TypeError) as cm:
                    call()
                self.assertEqual(str(cm.exception), message)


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
        cases = [
            (m1_fast_encrypt, "(plain, key)"), (m1_fast_decrypt, "(enc, key)"),
            (user_friendly_encode, "(d)"), (user_friendly_decode, "(c)"),
        ]
        for function, signature in cases:
            with self.subTest(function=function.__name__):
                self.assertEqual(function.__text_signature__, signature)
                self.assertTrue(function.__doc__)


if __name__ == "__main__":
    unittest.main()
