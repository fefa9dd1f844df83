"""The direct roads of msgpack_encode / msgpack_decode against the two-step roads.

The module's copy built with QZ_MSGPACK_TWO_STEP (in QZ_TWO_STEP_MODULE_DIR, set by the
test runner) encodes through py_to_value + encode_value and decodes through
decode_value_exact + value_to_py, and encodes every STP and DMP value it reads anew, where
the module keeps the bytes that are already as its encoder writes them. Both modules run
msgpack_roads_worker.py on the same seeded corpus of random and hostile values, of
well-formed, mutated and random bytes, and of bodies holding such bytes read through every
road that unpacks them; every line (bytes, objects, errors) must match.
"""
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
WORKER = os.path.join(HERE, "msgpack_roads_worker.py")
TWO_STEP_DIR = os.environ.get("QZ_TWO_STEP_MODULE_DIR")
SEEDS = [(1, 1500), (2, 1500), (20261212, 1500)]


def run_worker(module_dir, seed, count, worker=WORKER):
    env = dict(os.environ, PYTHONPATH=module_dir, PYTHONHASHSEED="0")
    done = subprocess.run([sys.executable, "-B", worker, str(seed), str(count)], env=env,
                          capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise AssertionError("worker failed in %s:\n%s" % (module_dir, done.stderr[-4000:]))
    return done.stdout.splitlines()


@unittest.skipUnless(TWO_STEP_DIR, "QZ_TWO_STEP_MODULE_DIR names the two-step build of the module")
class RoadsAgreeTest(unittest.TestCase):
    def test_direct_and_two_step_roads_agree(self):
        import _qzobjects

        direct_dir = os.path.dirname(os.path.abspath(_qzobjects.__file__))
        self.assertNotEqual(os.path.realpath(direct_dir), os.path.realpath(TWO_STEP_DIR))
        for seed, count in SEEDS:
            with self.subTest(seed=seed):
                direct = run_worker(direct_dir, seed, count)
                two_step = run_worker(TWO_STEP_DIR, seed, count)
                self.assertEqual(len(direct), len(two_step))
                self.assertGreater(len(direct), count * 8)
                differ = [(a, b) for a, b in zip(direct, two_step) if a != b]
                shown = "\n".join("direct:   %s\ntwo-step: %s" % (a[:600], b[:600]) for a, b in differ[:5])
                self.assertEqual(len(differ), 0, "%d of %d cases differ:\n%s" % (len(differ), len(direct), shown))


if __name__ == "__main__":
    unittest.main()
