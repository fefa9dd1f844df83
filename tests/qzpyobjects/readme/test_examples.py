"""Every python block of README.md and docs/api.md, run as written against whichever module is
on the path, so that neither guide can drift from the module. Each block runs on its own in a
fresh namespace, with the guide's own line numbers in its traceback."""
import contextlib
import io
import os
import re
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
GUIDES = ("README.md", "docs/api.md")
FENCE = re.compile(r"^```(\w*)\n(.*?)^```", re.S | re.M)


def read(guide):
    with open(os.path.join(ROOT, guide), encoding="utf-8") as f:
        return f.read()


def python_blocks(guide):
    """(first line, code) of each python block, the line counted in the guide."""
    text = read(guide)
    return [(text.count("\n", 0, m.start(2)) + 1, m.group(2)) for m in FENCE.finditer(text) if m.group(1) == "python"]


def run_block(guide, line, code):
    """What the block prints."""
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        exec(compile("\n" * (line - 1) + code, guide, "exec"), {"__name__": "guide_example"})
    return printed.getvalue()


class GuideExamplesTest(unittest.TestCase):
    def test_every_python_block_runs_as_written(self):
        for guide in GUIDES:
            blocks = python_blocks(guide)
            self.assertTrue(blocks, guide)
            for line, code in blocks:
                with self.subTest(guide=guide, line=line):
                    run_block(guide, line, code)

    def test_no_example_hides_in_another_fence(self):
        # A block fenced as "py" or left bare would not be run: the guides use python and sh.
        for guide in GUIDES:
            languages = {m.group(1) for m in FENCE.finditer(read(guide))}
            self.assertLessEqual(languages, {"python", "sh"}, guide)

    def test_the_quick_start_prints_the_request_read_back(self):
        text = read("README.md")
        start = text.index("\n## Quick start\n")
        line, code = next((l, c) for l, c in python_blocks("README.md") if text.count("\n", 0, start) < l)
        printed = run_block("README.md", line, code)
        self.assertEqual(printed.split()[:3], ["post", "qz://api.example.test/v1/notes?limit=10", "s-42"])


if __name__ == "__main__":
    unittest.main()
