#!/usr/bin/env bash
# Builds and runs every test: the core and the module under ASan+UBSan with their suites, the
# payload streaming tests under ThreadSanitizer, a short run of every fuzz target, the release
# build (core suites and the two msgpack roads compared), and the wheel: built once, installed
# into a fresh venv of every CPython >= 3.12, the Python suites run against it.
# Each variant's options are its preset in CMakePresets.json (the wheel backend reads the
# `wheel` one). Build output goes to log files in the build folders and is shown only when a
# step fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/logged.sh
scripts/setup.sh
jobs=${QZ_JOBS:-$(nproc)}  # the one jobs setting: builds, ctest, the wheel's build and its test files
export QZ_JOBS=$jobs CMAKE_BUILD_PARALLEL_LEVEL=$jobs
fuzz_seconds=${QZ_FUZZ_SECONDS:-20}

# step TITLE: a step's heading, after the time the step before it took.
step() {
  ((SECONDS > 0)) && echo "   (${SECONDS} s)"
  SECONDS=0
  echo "== $1"
}

# run_ctest DIR [ctest options]: ctest's summary lines, or its whole output when a test fails.
run_ctest() {
  local dir=$1; shift
  if logged "$dir/ctest.log" ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"; then
    grep -E 'tests passed|Total Test time' "$dir/ctest.log"
  else
    cat "$dir/ctest.log"; return 1
  fi
}

step "ASan+UBSan: core and module, every suite"
scripts/build.sh build-asan --preset asan
run_ctest build-asan

step "ThreadSanitizer: payload streaming"
scripts/build.sh build-tsan --target test_core_payload --preset tsan
build-tsan/tests/qzfastobjects/test_core_payload --gtest_brief=1

step "fuzz targets, ${fuzz_seconds} s each"
scripts/build.sh build-fuzz --preset fuzz
scripts/fuzz.sh build-fuzz "$fuzz_seconds"

step "release: core suites, glue, the two msgpack roads"
scripts/build.sh build --preset release
grep -m1 -- '-- libzstd' build/configure.log
run_ctest build -LE build_tree_module

step "the wheel, installed into every CPython >= 3.12"
python=$(head -1 build/python-interpreters.txt | cut -d' ' -f2)
rm -rf build-wheel/dist
logged build-wheel/pip-wheel.log "$python" -m pip wheel --disable-pip-version-check --no-index --no-deps -C build-dir=build-wheel -w build-wheel/dist .
wheels=(build-wheel/dist/*-cp312-abi3-*.whl)
[ ${#wheels[@]} -eq 1 ] || { echo "expected one cp312-abi3 wheel, found: ${wheels[*]}" >&2; exit 1; }
"$python" -B scripts/test_wheel.py "${wheels[0]}" build/python-interpreters.txt
echo "   (${SECONDS} s)"
