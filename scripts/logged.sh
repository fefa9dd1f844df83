# Sourced by the scripts: run a step with its output in a log file, shown only when it fails.

# logged LOG COMMAND...: runs COMMAND with its output in LOG; on failure prints the end of LOG
# and where the whole of it is, and returns COMMAND's status.
logged() {
  local log=$1; shift
  mkdir -p "$(dirname "$log")"
  local status=0
  "$@" >"$log" 2>&1 || status=$?
  if ((status)); then
    tail -n 150 "$log"
    echo "FAILED ($status): $* (whole output: $log)" >&2
  fi
  return $status
}
