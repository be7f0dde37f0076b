#!/usr/bin/env bash
# Runs the text-detection benchmark with the Tesseract command line on hand for the comparison. It is
# installed for this run only; Vesk never depends on it.
set -euo pipefail
build="${1:-build}"
if ! command -v tesseract >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y --no-install-recommends tesseract-ocr
  else sudo apt-get install -y --no-install-recommends tesseract-ocr; fi
fi
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" exec "$build/bench_highlight_detection"
