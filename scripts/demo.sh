#!/usr/bin/env bash
# Builds the extension and runs the demo under the oldest supported CPython.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup.sh
scripts/build.sh build --preset release
python=$(grep -m1 '^QZ_DEMO_PYTHON:' build/CMakeCache.txt | cut -d= -f2)
PYTHONPATH=build/python "$python" examples/demo.py
