"""Tests the wheel the way Python users get the module: test_wheel.py WHEEL INTERPRETERS_FILE

INTERPRETERS_FILE is the list of CPython >= 3.12 that CMake found ("version path" a line,
python-interpreters.txt in a build folder). For each interpreter the one wheel is installed
into a fresh virtual environment, the module must import from that environment's
site-packages, every Python test file (tests/qzpyobjects/**/test_*.py) runs against it from a
working directory outside the source tree, and `pip uninstall` must leave nothing behind.
A test file still running after TEST_FILE_TIMEOUT seconds is stopped and counts as failed.
The wheel's module must hold no path of the folder it was built in. QZ_JOBS test files run
at once (default: the number of processors).
Prints one line per interpreter, the output of each failing test file whole, then the test
files' count of passed and failed runs and, on a line of its own, the uninstall failures.
"""
import concurrent.futures
import glob
import os
import subprocess
import sys
import tempfile
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TESTS = os.path.join(ROOT, "tests", "qzpyobjects")
PIP = ["-m", "pip", "--disable-pip-version-check", "--no-input"]
# The build tree's module must not be found through the environment.
ENV = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PYTHONHOME", "PYTHONSTARTUP")}
ENV["PYTHONDONTWRITEBYTECODE"] = "1"
# Generous, so that on a loaded machine only a hung file reaches it; a hang must not hold the
# whole run.
TEST_FILE_TIMEOUT = 300
# Test files run at once: QZ_JOBS, the one jobs setting of scripts/build.sh and scripts/test.sh.
JOBS = int(os.environ.get("QZ_JOBS") or os.cpu_count() or 4)


class Failed(Exception):
    pass


def run(command, cwd):
    done = subprocess.run(command, cwd=cwd, env=ENV, capture_output=True, text=True)
    if done.returncode != 0:
        raise Failed("%s\n%s%s" % (" ".join(command), done.stdout[-6000:], done.stderr[-6000:]))
    return done.stdout


def site_packages(python, cwd):
    return run([python, "-c", "import sysconfig; print(sysconfig.get_paths()['platlib'])"], cwd).strip()


def install(version, interpreter, wheel, scratch):
    """A fresh venv with the wheel installed; returns its interpreter."""
    venv = os.path.join(scratch, "venv-" + version)
    run([interpreter, "-m", "venv", venv], scratch)
    python = os.path.join(venv, "bin", "python")
    run([python] + PIP + ["install", "--no-index", "--no-deps", wheel], scratch)
    where = run([python, "-c", "import _qzobjects; print(_qzobjects.__file__)"], scratch).strip()
    expected = site_packages(python, scratch)
    if os.path.dirname(os.path.realpath(where)) != os.path.realpath(expected):
        raise Failed("py%s imports _qzobjects from %s, not from %s" % (version, where, expected))
    return python


def uninstall(version, python, scratch):
    run([python] + PIP + ["uninstall", "-y", "qzobjects"], scratch)
    left = [name for name in os.listdir(site_packages(python, scratch))
            if name.startswith("_qzobjects") or name.lower().startswith("qzobjects")]
    if left:
        raise Failed("py%s: pip uninstall left %s in site-packages" % (version, ", ".join(left)))
    gone = subprocess.run([python, "-c", "import _qzobjects"], cwd=scratch, env=ENV, capture_output=True)
    if gone.returncode == 0:
        raise Failed("py%s: _qzobjects still imports after pip uninstall" % version)


def run_test_file(python, path, cwd):
    """(passed, output) of one test file run; a run past the timeout is stopped and fails."""
    try:
        done = subprocess.run([python, "-B", os.path.join(TESTS, "run.py"), path], cwd=cwd,
                              env=ENV, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              timeout=TEST_FILE_TIMEOUT)
    except subprocess.TimeoutExpired as expired:
        output = expired.output.decode(errors="replace") if isinstance(expired.output, bytes) else expired.output
        return False, "%s\nTIMED OUT after %d s" % (output or "", TEST_FILE_TIMEOUT)
    return done.returncode == 0, done.stdout


def check_no_build_paths(wheel):
    """The module names no folder of the machine that built it: the compiler maps every path
    it writes (diagnostics, debug information) to one relative to the source tree."""
    with zipfile.ZipFile(wheel) as archive:
        module = next(name for name in archive.namelist() if name.endswith(".so"))
        data = archive.read(module)
    for folder in {ROOT, os.path.realpath(ROOT)}:
        if folder.encode() in data:
            raise Failed("%s holds the path of the folder it was built in, %s" % (module, folder))


def read_interpreters(listing):
    with open(listing, encoding="utf-8") as f:
        return [line.split(None, 1) for line in f.read().splitlines() if line.strip()]


def run_all(pythons, test_files, work):
    """Runs every test file under every interpreter; prints each failure; returns the count."""
    runs = [(version, python, path) for version, python in pythons for path in test_files]
    with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
        results = list(pool.map(lambda r: run_test_file(r[1], r[2], work), runs))
    failed = 0
    for (version, _, path), (passed, output) in zip(runs, results):
        if not passed:
            failed += 1
            print("py%s %s FAILED:\n%s" % (version, os.path.relpath(path, TESTS), output))
    return len(runs), failed


def uninstall_all(pythons, wheel, count, scratch):
    """Uninstalls the wheel from every venv; prints one line each; returns the failures."""
    failed = 0
    for version, python in pythons:
        try:
            uninstall(version, python, scratch)
        except Failed as failure:
            print(failure)
            failed += 1
        else:
            print("py%s: %s installed into a fresh venv, %d test files run against it, "
                  "uninstalled cleanly" % (version, os.path.basename(wheel), count))
    return failed


def main():
    wheel, interpreters = os.path.abspath(sys.argv[1]), read_interpreters(sys.argv[2])
    test_files = sorted(glob.glob(os.path.join(TESTS, "**", "test_*.py"), recursive=True))
    with tempfile.TemporaryDirectory(prefix="qz-wheel-test-") as scratch:
        work = os.path.join(scratch, "cwd")  # the tests' working directory, outside the tree
        os.mkdir(work)
        started = time.monotonic()
        try:
            check_no_build_paths(wheel)
            pythons = [(version, install(version, interpreter, wheel, scratch))
                       for version, interpreter in interpreters]
        except Failed as failure:
            print(failure)
            return 1
        runs, failed = run_all(pythons, test_files, work)
        uninstall_failed = uninstall_all(pythons, wheel, len(test_files), scratch)
        print("installed wheel: %d test runs in %.0f s" % (runs, time.monotonic() - started))
        print("uninstall: %d of %d interpreters failed" % (uninstall_failed, len(pythons)))
        print("wheel: %d passed, %d failed" % (runs - failed, failed))
        return 1 if failed or uninstall_failed else 0


if __name__ == "__main__":
    sys.exit(main())
