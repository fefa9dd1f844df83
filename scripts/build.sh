#!/usr/bin/env bash
# Configures and builds one variant: build.sh DIR [--target TARGET] [cmake options...]
# The output goes to DIR/configure.log and DIR/build.log and is shown only when a step fails.
set -euo pipefail
dir=$1; shift
target=()
if [ "${1:-}" = --target ]; then target=(--target "$2"); shift 2; fi
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/logged.sh"
logged "$root/$dir/configure.log" cmake -S "$root" -B "$root/$dir" -G Ninja "$@"
logged "$root/$dir/build.log" cmake --build "$root/$dir" "${target[@]}"
