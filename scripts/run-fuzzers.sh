#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a short while on its seed corpus. The log
# of a target that fails is kept whole (in BUILD_DIR/fuzz-logs/ and on the output) together with
# the input that failed it, and the script then fails.
# Usage: scripts/run-fuzzers.sh [BUILD_DIR] [SECONDS] [TARGET...]
set -uo pipefail
build=${1:-build-fuzz}
seconds=${2:-20}
shift $(( $# > 2 ? 2 : $# ))
cd "$(dirname "$0")/.."
logs="$build/fuzz-logs"
mkdir -p "$logs"
failed=()
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* ]]; then continue; fi
  corpus=$(mktemp -d)
  [ -d "fuzz/corpus/${name#fuzz_}" ] && cp -r "fuzz/corpus/${name#fuzz_}/." "$corpus/"
  log="$logs/$name.log"
  echo "== $name (${seconds}s)"
  if "$target" -max_total_time="$seconds" -max_len=65536 -print_final_stats=0 \
      -artifact_prefix="$logs/$name-" "$corpus" >"$log" 2>&1; then
    tail -n 3 "$log"
    rm -f "$log"
  else
    echo "!! $name failed; its whole log ($log) follows"
    cat "$log"
    failed+=("$name")
  fi
  rm -rf "$corpus"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]} (logs and inputs in $logs/)"
  exit 1
fi
echo "every fuzz target ran clean"
