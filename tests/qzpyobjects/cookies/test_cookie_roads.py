"""Cookies written straight from a dict's objects against cookies written through the core Value.

The module's copy built with QZ_MSGPACK_TWO_STEP (in QZ_TWO_STEP_MODULE_DIR, set by the
test runner) converts every entry with py_to_value and writes the map through the core's
Value writer, which checks its own output as cookies from a peer are checked. Both modules
run cookie_roads_worker.py on the same seeded corpus of dicts; every line (the bytes, or
the error with its type and message) must match.
"""
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
WORKER = os.path.join(HERE, "cookie_roads_worker.py")
TWO_STEP_DIR = os.environ.get("QZ_TWO_STEP_MODULE_DIR")
SEEDS = [(1, 400), (2, 400), (20261212, 400)]


def run_worker(module_dir, seed, count):
    env = dict(os.environ, PYTHONPATH=module_dir, PYTHONHASHSEED="0")
    done = subprocess.run([sys.executable, "-B", WORKER, str(seed), str(count)], env=env,
                          capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise AssertionError("worker failed in %s:\n%s" % (module_dir, done.stderr[-4000:]))
    return done.stdout.splitlines()


@unittest.skipUnless(TWO_STEP_DIR, "QZ_TWO_STEP_MODULE_DIR names the two-step build of the module")
class CookieRoadsAgreeTest(unittest.TestCase):
    def test_direct_and_value_roads_agree(self):
        import _qzobjects

        direct_dir = os.path.dirname(os.path.abspath(_qzobjects.__file__))
        self.assertNotEqual(os.path.realpath(direct_dir), os.path.realpath(TWO_STEP_DIR))
        for seed, count in SEEDS:
            with self.subTest(seed=seed):
                direct = run_worker(direct_dir, seed, count)
                value_road = run_worker(TWO_STEP_DIR, seed, count)
                self.assertEqual(len(direct), count)
                # The corpus must reach both outcomes and every kind of error.
                shown = "\n".join(direct)
                for seen in ("cookies 0 ok ", "TypeError: 'unsupported type", "fdmap msgpack value",
                             "ValueError: 'recursion limit exceeded'",
                             "PanicException: 'dictionary changed size during iteration'"):
                    self.assertIn(seen, shown)
                differ = [(a, b) for a, b in zip(direct, value_road) if a != b]
                text = "\n".join("direct:     %s\nvalue road: %s" % (a[:600], b[:600]) for a, b in differ[:5])
                self.assertEqual(len(differ), 0, "%d of %d cases differ:\n%s" % (len(differ), count, text))


if __name__ == "__main__":
    unittest.main()
