"""Memory that a call really costs, measured in a child interpreter of its own: the peak
resident size a call reaches above what was resident as it began, from Linux's resettable
high-water mark (writing 5 to /proc/self/clear_refs sets VmHWM to what is resident now, so
neither start-up nor an earlier call counts). run.py puts this folder on sys.path; a child
gets it too."""
import json
import os
import re
import subprocess
import sys

HAS_PEAK_RESET = os.path.exists("/proc/self/clear_refs")


def _kib(field):
    with open("/proc/self/status") as status:
        return int(re.search(field + r":\s+(\d+) kB", status.read()).group(1))


def peak_growth(call):
    """`call()`'s result, and by how many bytes the peak resident size passed what was
    resident as the call began."""
    with open("/proc/self/clear_refs", "w") as refs:
        refs.write("5")
    resident = _kib("VmRSS")
    out = call()
    return out, (_kib("VmHWM") - resident) << 10


def run_child(code, *args, stdin=None):
    """Runs `code` in a new interpreter with this folder on its path and `args` as its
    argv[1:], and returns the JSON object it prints last; raises AssertionError with its
    stderr when it fails. Under AddressSanitizer freed memory would wait in the sanitizer's
    quarantine, counted as held, so the child has none."""
    env = dict(os.environ)
    if "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] += ":quarantine_size_mb=0"
    prelude = "import sys; sys.path.insert(0, %r)\n" % os.path.dirname(os.path.abspath(__file__))
    done = subprocess.run([sys.executable, "-c", prelude + code, *map(str, args)], input=stdin, capture_output=True,
                          text=True, timeout=300, env=env)
    if done.returncode != 0:
        raise AssertionError("child interpreter failed:\n" + done.stderr[-4000:])
    return json.loads(done.stdout.splitlines()[-1])
