#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time each, at most QZ_JOBS (one per core) at a
# time. Each target starts from its committed seeds in fuzz/corpus/<target>/, read only: new
# inputs go to the working corpus in the build folder, named first so libFuzzer writes there.
# A target without seeds fails the run (README, "Fuzz seeds", says where each folder's seeds
# come from).
set -euo pipefail
dir=$1; seconds=${2:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
targets=()
missing=()
for target in "$root/$dir"/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  targets+=("$name")
  if [ -z "$(ls -A "$root/fuzz/corpus/$name" 2>/dev/null)" ]; then missing+=("$name"); fi
done
if [ ${#missing[@]} -ne 0 ]; then
  echo "fuzz targets without a seed corpus (add files under fuzz/corpus/<target>/): ${missing[*]}" >&2
  exit 1
fi

# run_one NAME: one target for its time; its output in DIR/NAME.log, its status in DIR/NAME.status.
run_one() {
  local name=$1 corpus="$root/$dir/corpus/$1" status=0
  mkdir -p "$corpus"
  "$root/$dir/fuzz/$name" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 \
    "$corpus" "$root/fuzz/corpus/$name" > "$root/$dir/$name.log" 2>&1 || status=$?
  echo "$status" > "$root/$dir/$name.status"
}

slots=${QZ_JOBS:-$(nproc)}
running=0
for name in "${targets[@]}"; do
  if ((running >= slots)); then wait -n || true; running=$((running - 1)); fi
  rm -f "$root/$dir/$name.status"
  run_one "$name" &
  running=$((running + 1))
done
wait

status=0
for name in "${targets[@]}"; do
  log="$root/$dir/$name.log"
  if [ "$(cat "$root/$dir/$name.status" 2>/dev/null)" != 0 ]; then
    echo "fuzz target $name failed:"; tail -40 "$log"; status=1
  else
    echo "fuzz target $name: $(grep -E '^Done|stat::number_of_executed_units' "$log" | tail -1)"
  fi
done
exit $status
