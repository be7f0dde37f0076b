#!/usr/bin/env bash
# Runs the before/after GIF benchmark with ffmpeg on hand for the comparison. It is installed for this run
# only; Vesk never calls the ffmpeg program.
set -euo pipefail
build="${1:-build}"
if ! command -v ffmpeg >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y --no-install-recommends ffmpeg
  else sudo apt-get install -y --no-install-recommends ffmpeg; fi
fi
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" exec "$build/bench_comparison_gif" "${@:2}"
