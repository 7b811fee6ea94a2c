#!/usr/bin/env bash
# Runs every fuzz target in BUILD_DIR/fuzz for a few seconds on its seeds.
# FUZZ_SECONDS sets the time per target (default 10); an input that runs 25 s counts as a hang.
# The run is reproducible: a fixed random seed and at most FUZZ_RUNS inputs (default 20000), so
# that a test run gives the same answer on every machine; longer fuzzing goes without them.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-10}
runs=${FUZZ_RUNS:-20000}
shopt -s nullglob
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  seeds="fuzz/seeds/${name#fuzz_}"
  work=$(mktemp -d)
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
  echo "-- $name (${seconds}s)"
  "$target" -seed=1 -runs="$runs" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=0 "$work" >"$work.log" 2>&1 \
    || { tail -n 40 "$work.log"; exit 1; }
  rm -rf "$work" "$work.log"
done
