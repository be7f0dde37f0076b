#!/usr/bin/env bash
# Runs the tests with the given CTest labels in the sanitizer build. Every program's report goes to a file,
# the tests' own and those of the programs they start (vesk, the helpers), whose standard error a test may
# read and drop; any report fails the run and is printed.
# A report is written unsymbolized, which takes milliseconds: symbolizing in the crashing program takes
# seconds on these binaries, and a test that ends its programs meanwhile (its end kills them) cut reports
# off before their stacks. The stacks are symbolized here, after the run.
# Usage: scripts/test-sanitize.sh BUILD LABELS JOBS (LABELS a CTest label pattern such as 'unit|widget').
set -euo pipefail
build=$1
labels=$2
jobs=$3

reports="$(cd "$build" && pwd)/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="detect_leaks=0:detect_stack_use_after_return=1:symbolize=0:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:symbolize=0:log_path=$reports/ubsan"

# Prints a report with every frame "#N 0x... (module+0xoffset)" followed by its function and source line.
symbolized() {
  local line module offset
  while IFS= read -r line; do
    if [[ $line =~ ^[[:space:]]*#[0-9]+[[:space:]]+0x[0-9a-f]+[[:space:]]+\((.+)\+(0x[0-9a-f]+)\)$ ]]; then
      module=${BASH_REMATCH[1]}
      offset=${BASH_REMATCH[2]}
      echo "$line $(addr2line -f -C -i -p -e "$module" "$offset" 2>/dev/null | tr '\n' ' ')"
    else
      echo "$line"
    fi
  done < "$1"
}

status=0
(cd "$build" && ctest --output-on-failure --timeout 1200 -L "$labels" -j "$jobs") || status=$?
for report in "$reports"/*; do
  [ -e "$report" ] || continue
  echo "==== sanitizer report $(basename "$report") ===="
  symbolized "$report"
  status=1
done
exit $status
