#!/usr/bin/env bash
# Runs every fuzz target in BUILD_DIR/fuzz on its seeds and FUZZ_RUNS inputs made from them
# (default 5000), with a fixed random seed, so that a test run gives the same answer on every
# machine. FUZZ_SECONDS (default 30) bounds a target that is slower than that; an input that
# runs 25 s counts as a hang. Longer fuzzing goes without these limits.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-30}
runs=${FUZZ_RUNS:-5000}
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
