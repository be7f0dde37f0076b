#!/usr/bin/env bash
# Runs every benchmark executable of the build folder given as the first argument.
set -euo pipefail
build="${1:-build}"
shopt -s nullglob
for bench in "$build"/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$bench"
done
