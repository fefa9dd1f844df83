import random
import sys
import threading
import unittest

from _qzobjects import m1_fast_decrypt, m1_fast_encrypt
from memory_helpers import HAS_PEAK_RESET, run_child
from thread_helpers import runs_beside

AUTH_FAILED = "m1 AEAD authentication failed"


class M1Test(unittest.TestCase):
    KEYS = [b"", b"k", b"secret key", bytes(range(256)) * 3]

    def test_round_trips_and_length(self):
        # Sizes cross the cipher's 32 KiB pieces and the 64 KiB from which the lock is let
        # go (65,504 bytes encrypt to 65,536); a refused blob of each size too.
        rng = random.Random(7)
        sizes = (0, 1, 15, 16, 17, 31, 32, 33, 1000, 32767, 32768, 32769, 65503, 65504, 65535, 65536, 65539)
        for key in self.KEYS:
            for size in sizes:
                plain = rng.randbytes(size)
                with self.subTest(key=len(key), size=size):
                    blob = m1_fast_encrypt(plain, key)
                    self.assertIs(type(blob), bytes)
                    self.assertEqual(len(blob), size + 32)
                    self.assertEqual(m1_fast_decrypt(blob, key), plain)
                    self.assert_auth_failed(blob[:-1] + bytes([blob[-1] ^ 1]), key)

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


class ThreadsTest(unittest.TestCase):
    # Large inputs are ciphered with the interpreter lock let go: threads that run at once
    # must each get their own right answer, small inputs and failures included.
    def test_threads_cipher_at_once(self):
        rng = random.Random(11)
        jobs = [(rng.randbytes(size), bytes([i]) * 8) for i, size in enumerate((1 << 20, 300_000, 65536, 100, 1 << 20, 0))]
        expected = [(m1_fast_encrypt(plain, key), plain) for plain, key in jobs]
        results = {}

        def work(index):
            plain, key = jobs[index]
            out = []
            for _ in range(3):
                blob = m1_fast_encrypt(plain, key)
                out.append((blob, m1_fast_decrypt(blob, key)))
                try:
                    m1_fast_decrypt(blob, key + b"x")
                    out.append("decrypted under a wrong key")
                except ValueError as e:
                    out.append(str(e))
            results[index] = out

        threads = [threading.Thread(target=work, args=(i,)) for i in range(len(jobs))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for index, (blob, plain) in enumerate(expected):
            with self.subTest(size=len(plain)):
                self.assertEqual(results[index], [(blob, plain), AUTH_FAILED] * 3)


class LockLetGoTest(unittest.TestCase):
    """Another thread runs while a large input is ciphered. The switch interval is made so
    long that the lock changes hands only where a thread lets it go: the counting thread
    after each count, the caller only if its call does."""

    SIZE = 8 << 20
    ATTEMPTS = 20

    def test_another_thread_runs_during_the_call(self):
        self.addCleanup(sys.setswitchinterval, sys.getswitchinterval())
        sys.setswitchinterval(30.0)
        key = b"k" * 32
        plain = bytes(range(256)) * (self.SIZE // 256)
        blob = m1_fast_encrypt(plain, key)
        calls = {
            "m1_fast_encrypt": (lambda: m1_fast_encrypt(plain, key), blob),
            "m1_fast_decrypt": (lambda: m1_fast_decrypt(blob, key), plain),
        }
        for name, (call, expected) in calls.items():
            with self.subTest(name):
                moved, out = runs_beside(call, self.ATTEMPTS)
                self.assertTrue(moved, "no other thread ran during the call")
                self.assertEqual(out, expected)


# The cipher writes into the one bytes object it returns, so a call's peak is its result: no
# buffer beside it, no second copy.
MEMORY_CHILD = r"""
import json, sys
from _qzobjects import m1_fast_decrypt, m1_fast_encrypt
from memory_helpers import peak_growth

size = int(sys.argv[1])
key = b"k" * 32
plain = b"\x01" * size
blob, encrypt = peak_growth(lambda: m1_fast_encrypt(plain, key))
del plain
back, decrypt = peak_growth(lambda: m1_fast_decrypt(blob, key))
print(json.dumps({"encrypt": encrypt, "decrypt": decrypt, "back": back.count(1) == size == len(back)}))
"""


@unittest.skipUnless(HAS_PEAK_RESET, "needs Linux's resettable peak resident size")
class MemoryTest(unittest.TestCase):
    SIZE = 64 << 20

    def test_a_call_costs_its_result_alone(self):
        report = run_child(MEMORY_CHILD, self.SIZE)
        self.assertTrue(report["back"])
        for call in ("encrypt", "decrypt"):
            with self.subTest(call):
                # The result is resident (the measure works); a second buffer of its size is not.
                self.assertGreaterEqual(report[call], self.SIZE, report)
                self.assertLess(report[call], self.SIZE * 3 // 2, report)


class SignatureTest(unittest.TestCase):
    def test_text_signatures(self):
        for function, signature in ((m1_fast_encrypt, "(plain, key)"), (m1_fast_decrypt, "(enc, key)")):
            with self.subTest(function=function.__name__):
                self.assertEqual(function.__text_signature__, signature)
                self.assertTrue(function.__doc__)


if __name__ == "__main__":
    unittest.main()
