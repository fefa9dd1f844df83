#!/usr/bin/env bash
# Builds and runs every test: the core and the module under ASan+UBSan with their suites, the
# payload streaming tests under ThreadSanitizer, a short run of every fuzz target, and the
# release build (core and Python suites under every CPython >= 3.12).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup.sh
jobs=$(nproc)
fuzz_seconds=${QZ_FUZZ_SECONDS:-30}

scripts/build.sh build-asan -DQZ_SANITIZE=ON -DQZ_PYTHON=ON -DQZ_BENCH=OFF
(cd build-asan && ctest --output-on-failure -j "$jobs")

# ThreadSanitizer over the payload streaming tests only (a producer thread against a consumer).
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DQZ_TSAN=ON -DQZ_PYTHON=OFF -DQZ_BENCH=OFF >/dev/null
cmake --build "$root/build-tsan" --target test_core_payload
build-tsan/tests/qzfastobjects/test_core_payload --gtest_brief=1

CC=clang CXX=clang++ scripts/build.sh build-fuzz -DQZ_FUZZ=ON
scripts/fuzz.sh build-fuzz "$fuzz_seconds"

scripts/build.sh build -DQZ_SANITIZE=OFF -DQZ_FUZZ=OFF -DQZ_PYTHON=ON -DQZ_BENCH=ON
cd build && ctest --output-on-failure -j "$jobs"
