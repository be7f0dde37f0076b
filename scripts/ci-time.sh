#!/usr/bin/env bash
# Prints how long CI takes on a 2-core machine: a fresh clone built with an empty compiler cache (cold), then
# a second fresh clone built with the cache the first one filled (warm), as CI's clone is after a developer's
# build, then that clone's whole test suite on the same cores. Usage: scripts/ci-time.sh [CORES] (default "0,1").
set -euo pipefail
cores=${1:-0,1}
jobs=$(awk -F, '{print NF}' <<<"$cores")
source_root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export CCACHE_DIR="$work/ccache" CCACHE_NOHASHDIR=1
build_clone() {
  local name=$1
  git clone -q "$source_root" "$work/$name"
  export CCACHE_BASEDIR="$work/$name"
  cmake -S "$work/$name" -B "$work/$name/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  local TIMEFORMAT="$name build on cores $cores: %0R s wall, %0U s user, %0S s system"
  time taskset -c "$cores" cmake --build "$work/$name/build" -j "$jobs" >/dev/null
}

ccache -z >/dev/null
build_clone cold
ccache -z >/dev/null
build_clone warm
ccache -s | grep -E 'Hits|Misses' | head -3

TIMEFORMAT="tests on cores $cores: %0R s wall, %0U s user, %0S s system"
time (cd "$work/warm/build" && taskset -c "$cores" ctest --timeout 600 -j $((2 * jobs)) | tail -n 1)
