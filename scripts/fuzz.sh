#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, all at once.
set -euo pipefail
dir=$1; seconds=${2:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
pids=()
for target in "$root/$dir"/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$root/$dir/corpus/$name"; mkdir -p "$corpus"
  seeds=(); [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")  # committed seeds, read only
  "$target" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 "$corpus" "${seeds[@]}" \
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
