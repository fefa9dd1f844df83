"""msgpack_encode reading ints, floats, ASCII texts and list and tuple items in place against
reading them through the API.

The module turns the direct reads on at import where it knows the interpreter's layouts;
its copy built with QZ_NO_DIRECT_READS (in QZ_API_READS_MODULE_DIR, set by the test runner)
never does, and its two-step copy converts through the core Value. All three run
direct_reads_worker.py over the same numeric tables; every line must match.
"""
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
WORKER = os.path.join(HERE, "direct_reads_worker.py")
API_READS_DIR = os.environ.get("QZ_API_READS_MODULE_DIR")
TWO_STEP_DIR = os.environ.get("QZ_TWO_STEP_MODULE_DIR")


def run_worker(module_dir):
    env = dict(os.environ, PYTHONPATH=module_dir)
    done = subprocess.run([sys.executable, "-B", WORKER], env=env, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise AssertionError("worker failed in %s:\n%s" % (module_dir, done.stderr[-4000:]))
    return done.stdout.splitlines()


@unittest.skipUnless(API_READS_DIR and TWO_STEP_DIR, "the runner names the module's copies")
class DirectReadsAgreeTest(unittest.TestCase):
    def test_reads_in_place_and_through_the_api_agree(self):
        import _qzobjects

        direct_dir = os.path.dirname(os.path.abspath(_qzobjects.__file__))
        direct = run_worker(direct_dir)
        self.assertGreater(len(direct), 100)
        for other in (API_READS_DIR, TWO_STEP_DIR):
            with self.subTest(copy=os.path.basename(other)):
                self.assertNotEqual(os.path.realpath(direct_dir), os.path.realpath(other))
                lines = run_worker(other)
                differ = [(a, b) for a, b in zip(direct, lines) if a != b]
                shown = "\n".join("in place: %s\nother:    %s" % (a[:400], b[:400]) for a, b in differ[:5])
                self.assertEqual(len(direct), len(lines))
                self.assertEqual(differ, [], "%d of %d cases differ:\n%s" % (len(differ), len(direct), shown))


class KnownEncodingsTest(unittest.TestCase):
    """The boundaries where an in-place read changes form, against their fixed bytes."""

    CASES = [
        (0, "00"), (-1, "ff"), (-32, "e0"), (-33, "d0df"),
        ((1 << 30) - 1, "ce3fffffff"), (1 << 30, "ce40000000"), (-(1 << 30), "d2c0000000"),
        ("", "a0"), ("item-123456", "ab6974656d2d313233343536"), ("x" * 32, "d920" + "78" * 32),
        ("\x7f", "a17f"), ("\x80", "a2c280"), ("é" * 3, "a6" + "c3a9" * 3),
        ((1 << 60) - 1, "cf0fffffffffffffff"), (1 << 60, "cf1000000000000000"),
        ((1 << 63) - 1, "cf7fffffffffffffff"), (-(1 << 63), "d38000000000000000"),
        (1 << 63, "cf8000000000000000"), ((1 << 64) - 1, "cfffffffffffffffff"),
        (-0.0, "cb8000000000000000"), (1.5, "cb3ff8000000000000"),
    ]

    def test_boundaries(self):
        import _qzobjects as qz

        for value, expected in self.CASES:
            with self.subTest(value=value):
                self.assertEqual(qz.msgpack_encode(value).hex(), expected)
                self.assertEqual(qz.msgpack_encode([value, (value,)]).hex(), "92" + expected + "91" + expected)

    def test_beyond_64_bits_is_a_big_int(self):
        import _qzobjects as qz

        big = qz.msgpack_encode(1 << 64)
        self.assertEqual(qz.msgpack_decode(big), 1 << 64)
        self.assertEqual(qz.msgpack_decode(qz.msgpack_encode(-(1 << 63) - 1)), -(1 << 63) - 1)


if __name__ == "__main__":
    unittest.main()
