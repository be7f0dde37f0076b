#!/usr/bin/env bash
# Runs the tests with the given CTest labels in the sanitizer build. Every program's report goes to a file,
# the tests' own and those of the programs they start (vesk, the helpers), whose standard error a test may
# read and drop; any report fails the run and is printed.
# Usage: scripts/test-sanitize.sh BUILD LABELS JOBS (LABELS a CTest label pattern such as 'unit|widget').
set -euo pipefail
build=$1
labels=$2
jobs=$3

reports="$(cd "$build" && pwd)/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="detect_leaks=0:detect_stack_use_after_return=1:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:log_path=$reports/ubsan"

status=0
(cd "$build" && ctest --output-on-failure --timeout 1200 -L "$labels" -j "$jobs") || status=$?
for report in "$reports"/*; do
  [ -e "$report" ] || continue
  echo "==== sanitizer report $(basename "$report") ===="
  cat "$report"
  status=1
done
exit $status
