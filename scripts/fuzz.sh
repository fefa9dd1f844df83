#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, all at once. Each target
# starts from its committed seeds in fuzz/corpus/<target>/, read only: new inputs go to
# the working corpus in the build folder, named first so libFuzzer writes there. A target
# without seeds fails the run: every target comes with its seed corpus, written by a
# committed generator (fuzz/make_seeds.cpp, or one beside the seeds).
set -euo pipefail
dir=$1; seconds=${2:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
missing=()
for target in "$root/$dir"/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  seeds="$root/fuzz/corpus/$name"
  if [ -z "$(ls -A "$seeds" 2>/dev/null)" ]; then missing+=("$name"); fi
done
if [ ${#missing[@]} -ne 0 ]; then
  echo "fuzz targets without a seed corpus (add files under fuzz/corpus/<target>/): ${missing[*]}" >&2
  exit 1
fi
pids=()
for target in "$root/$dir"/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$root/$dir/corpus/$name"; mkdir -p "$corpus"
  "$target" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 "$corpus" "$root/fuzz/corpus/$name" \
    > "$root/$dir/$name.log" 2>&1 &
  pids+=("$!:$name")
done
status=0
for entry in "${pids[@]}"; do
  if ! wait "${entry%%:*}"; then
    echo "fuzz target ${entry#*:} failed:"; tail -40 "$root/$dir/${entry#*:}.log"; status=1
  else
    echo "fuzz target ${entry#*:}: $(grep -E '^Done|stat::number_of_executed_units' "$root/$dir/${entry#*:}.log" | tail -1)"
  fi
done
exit $status
