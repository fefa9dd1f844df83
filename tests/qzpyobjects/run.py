"""Runs the unittest cases of one test file; exits non-zero when any fails."""
import importlib.util
import os
import sys
import unittest

# The helpers the test files share (support/), importable by their plain names.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))

path = sys.argv[1]
found = importlib.util.spec_from_file_location("qz_test_module", path)
module = importlib.util.module_from_spec(found)
found.loader.exec_module(module)
suite = unittest.defaultTestLoader.loadTestsFromModule(module)
result = unittest.TextTestRunner(verbosity=1).run(suite)
# A file whose tests were all skipped passes; CPython 3.12 leaves skips out of testsRun.
sys.exit(0 if result.wasSuccessful() and (result.testsRun > 0 or result.skipped) else 1)
