#!/usr/bin/env bash
# Configures and builds one variant in a folder of the checkout; the output goes to
# DIR/configure.log and DIR/build.log and is shown only when a step fails.
set -euo pipefail
usage() {
  cat >&2 <<'TEXT'
usage: scripts/build.sh DIR [--target TARGET] [--preset NAME] [cmake options...]

  DIR            build folder, relative to the checkout (build, build-asan, ...)
  --target T     build only target T (default: everything the variant configures)
  --preset NAME  the variant's options from CMakePresets.json: release, asan, tsan, fuzz, wheel
                 (`cmake --list-presets` lists them); -D options after it override them

environment:
  QZ_JOBS        compile jobs at once (default: the number of processors, nproc); the one
                 setting that scripts/test.sh and scripts/test_wheel.py take too

examples:
  scripts/build.sh build --preset release           # what scripts/demo.sh builds
  scripts/build.sh build-asan --target test_core_url --preset asan
TEXT
  exit 2
}
[ $# -ge 1 ] && [ -n "$1" ] && [ "${1#-}" = "$1" ] || usage
dir=$1; shift
target=()
if [ "${1:-}" = --target ]; then
  [ $# -ge 2 ] || usage
  target=(--target "$2"); shift 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/logged.sh"
logged "$root/$dir/configure.log" cmake -S "$root" -B "$root/$dir" -G Ninja "$@"
logged "$root/$dir/build.log" cmake --build "$root/$dir" --parallel "${QZ_JOBS:-$(nproc)}" "${target[@]}"
