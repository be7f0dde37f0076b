#!/usr/bin/env bash
# Runs the display-capture benchmark with flameshot on hand for the comparison. flameshot is installed for
# this run only; Vesk never depends on it.
set -euo pipefail
build="${1:-build}"
if ! command -v flameshot >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y --no-install-recommends flameshot dbus-x11
  else sudo apt-get install -y --no-install-recommends flameshot dbus-x11; fi
fi
# flameshot talks to its own daemon over the session bus.
exec dbus-run-session -- "$build/bench_capture_display" "${@:2}"
