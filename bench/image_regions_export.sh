#!/usr/bin/env bash
# Runs the selection, erase and export benchmark with cjpeg and pngcrush on hand for the comparison. They
# are installed for this run only; Vesk never depends on them.
set -euo pipefail
build="${1:-build}"
if ! command -v cjpeg >/dev/null || ! command -v pngcrush >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y --no-install-recommends libjpeg-turbo-progs pngcrush
  else sudo apt-get install -y --no-install-recommends libjpeg-turbo-progs pngcrush; fi
fi
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" exec "$build/bench_image_regions_export" "${@:2}"
