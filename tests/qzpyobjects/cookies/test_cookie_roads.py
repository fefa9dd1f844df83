"""Cookies written straight from a dict's objects against cookies written through the core Value.

The module's copy built with QZ_MSGPACK_TWO_STEP (in QZ_TWO_STEP_MODULE_DIR, set by the
test runner) converts every entry with py_to_value and writes the map through the core's
Value writer, which checks its own output as cookies from a peer are checked. Both modules
run cookie_roads_worker.py on the same seeded corpus of dicts, as the MessagePack roads'
test runs its worker; every line (the bytes, or the error with its type and message) must
match.
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "conversion"))

from test_msgpack_roads import TWO_STEP_DIR, run_worker  # noqa: E402

WORKER = os.path.join(HERE, "cookie_roads_worker.py")
SEEDS = [(1, 400), (2, 400), (20261212, 400)]
# The corpus must reach every outcome: bytes, each kind of error, the internal fault.
OUTCOMES = [" ok ", "TypeError: 'unsupported type for QZ serialization", "fdmap msgpack value",
            "ValueError: 'recursion limit exceeded'", "PanicException: 'dictionary changed size during iteration'"]


@unittest.skipUnless(TWO_STEP_DIR, "QZ_TWO_STEP_MODULE_DIR names the two-step build of the module")
class CookieRoadsAgreeTest(unittest.TestCase):
    def test_direct_and_value_roads_agree(self):
        import _qzobjects

        module_dir = os.path.dirname(os.path.abspath(_qzobjects.__file__))
        for seed, count in SEEDS:
            with self.subTest(seed=seed):
                direct = run_worker(module_dir, seed, count, WORKER)
                value_road = run_worker(TWO_STEP_DIR, seed, count, WORKER)
                self.assertEqual(len(direct), count)
                for seen in OUTCOMES:
                    self.assertIn(seen, "\n".join(direct))
                differ = [(a, b) for a, b in zip(direct, value_road) if a != b]
                text = "\n".join("direct:     %s\nvalue road: %s" % (a[:600], b[:600]) for a, b in differ[:5])
                self.assertEqual(differ, [], "%d of %d cases differ:\n%s" % (len(differ), count, text))


if __name__ == "__main__":
    unittest.main()
