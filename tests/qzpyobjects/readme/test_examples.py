"""The README's quick start, run as written against whichever module is on the path, so that
the README cannot drift from the module."""
import contextlib
import io
import os
import re
import unittest

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "README.md")


def quick_start_blocks():
    with open(README, encoding="utf-8") as f:
        text = f.read()
    section = text.split("\n## Quick start\n", 1)[1].split("\n## ", 1)[0]
    return re.findall(r"```python\n(.*?)```", section, re.S)


class QuickStartTest(unittest.TestCase):
    def test_the_quick_start_runs(self):
        blocks = quick_start_blocks()
        self.assertEqual(len(blocks), 1, "the quick start is one python block")
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            exec(compile(blocks[0], "README.md (quick start)", "exec"), {"__name__": "quick_start"})
        self.assertEqual(printed.getvalue().split()[:3],
                         ["post", "qz://api.example.test/v1/notes?limit=10", "s-42"])


if __name__ == "__main__":
    unittest.main()
