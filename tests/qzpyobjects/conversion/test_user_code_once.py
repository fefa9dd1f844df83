"""The user's own conversions (a str subclass's __str__, an int subclass's bit_length and
to_bytes, a datetime subclass's replace) run once per value on every road that encodes a
value, also where the encoder refuses the value (nested one level past its depth, in a list,
a tuple, a dict's key or value, under a subclass the direct road cannot walk) and where a
conversion error follows the refusal.

user_code_once_worker.py runs the table in the module and, when the runner names it
(QZ_TWO_STEP_MODULE_DIR), in its two-step copy; both must count exactly the expected calls
and agree on every outcome.
"""
import json
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
WORKER = os.path.join(HERE, "user_code_once_worker.py")
TWO_STEP_DIR = os.environ.get("QZ_TWO_STEP_MODULE_DIR")


def run_worker(module_dir):
    env = dict(os.environ, PYTHONPATH=module_dir, PYTHONHASHSEED="0")
    done = subprocess.run([sys.executable, "-B", WORKER], env=env, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise AssertionError("worker failed in %s:\n%s" % (module_dir, done.stderr[-4000:]))
    return [json.loads(line) for line in done.stdout.splitlines()]


class UserCodeOnceTest(unittest.TestCase):
    def check_counts(self, lines):
        for line in lines:
            with self.subTest(value=line["value"], road=line["road"]):
                self.assertEqual(line["calls"], line["expected"], line["outcome"][:200])

    def test_each_conversion_runs_once(self):
        import _qzobjects

        lines = run_worker(os.path.dirname(os.path.abspath(_qzobjects.__file__)))
        self.check_counts(lines)
        refused = [line for line in lines if line["road"] == "msgpack_encode" and "recursion limit" in line["outcome"]]
        self.assertGreaterEqual(len(refused), 9)  # the table's refusals are refusals

    @unittest.skipUnless(TWO_STEP_DIR, "QZ_TWO_STEP_MODULE_DIR names the two-step build of the module")
    def test_two_step_copy_agrees(self):
        import _qzobjects

        direct = run_worker(os.path.dirname(os.path.abspath(_qzobjects.__file__)))
        two_step = run_worker(TWO_STEP_DIR)
        self.check_counts(two_step)
        self.assertEqual(len(direct), len(two_step))
        for a, b in zip(direct, two_step):
            with self.subTest(value=a["value"], road=a["road"]):
                self.assertEqual(a, b)


if __name__ == "__main__":
    unittest.main()
