#!/usr/bin/env bash
# Runs every benchmark executable of the build folder given as the first argument, each to its end, and fails
# naming those that failed.
set -uo pipefail
build="${1:-build}"
shopt -s nullglob
failed=()
for bench in "$build"/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  if ! QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$bench"; then
    echo "== $(basename "$bench") failed"
    failed+=("$(basename "$bench")")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Benchmarks that failed: ${failed[*]}"
  exit 1
fi
