#!/usr/bin/env bash
# Runs the whole suite as CI sees it on a busy 2-core machine: the tests and a 4-process CPU load pinned to
# the same two cores (a load on other cores would measure nothing). The load stops when the suite ends,
# pass, fail or interrupt. Usage: scripts/test-stress.sh [BUILD] [CORES] (default build, "0,1").
set -euo pipefail
build=${1:-build}
cores=${2:-0,1}
jobs=$(awk -F, '{print NF}' <<<"$cores")

# The load runs in a process group of its own, so all of its workers stop with it.
setsid taskset -c "$cores" stress-ng --cpu 4 --quiet &
load=$!
trap 'kill -- -"$load" 2>/dev/null || true; wait "$load" 2>/dev/null || true' EXIT

cd "$build"
TIMEFORMAT="stressed suite on cores $cores: %0R s wall"
time taskset -c "$cores" ctest --output-on-failure --timeout 600 -j $((2 * jobs))
