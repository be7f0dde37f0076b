#!/bin/bash
# Captures the terminal pictures of the text recognition tests from a real xterm (its own bitmap font, 80 x 30)
# on a private Xvfb, as grey PNGs inside the window's border: plain numbered lines, lines 2-17 in reverse video
# to the full width, xterm's own selection from the middle of line 2 to the middle of line 17, and `ls -l` of
# a folder made for it.
#   scripts/make-text-pictures.sh [output folder, default tests/support/text-pictures]
set -euo pipefail
out=$(realpath "${1:-$(dirname "$0")/../tests/support/text-pictures}")
work=$(mktemp -d)
display=:$((200 + RANDOM % 500))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp &
server=$!
terminal=
cleanup() {
  [ -n "$terminal" ] && kill "$terminal" 2>/dev/null
  kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display
sleep 1

lines='for i in $(seq 1 29); do echo "Line $i text"; done'
band='echo "Line 1 text"; for i in $(seq 2 17); do printf "\033[7m%-80s\033[0m" "Line $i text"; done; for i in $(seq 18 29); do echo "Line $i text"; done'

mkdir "$work/listing"
for name in alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima; do
  head -c $((${#name} * 3791)) /dev/zero >"$work/listing/$name.log"
  touch -d "2026-05-${#name} 10:30" "$work/listing/$name.log"
done
mkdir "$work/listing/notes" "$work/listing/src"
touch -d "2026-04-02 09:15" "$work/listing/notes" "$work/listing/src"

# capture <name> <shell command> [rows to keep] [xdotool steps run on the window before the capture]
capture() {
  local name=$1 command=$2 rows=${3:-30}
  shift 3 || shift $#
  xterm -geometry 80x30+0+0 -e sh -c "$command; sleep 600" &
  terminal=$!
  local window=
  for _ in $(seq 50); do
    window=$(xdotool search --sync --pid "$terminal" 2>/dev/null | tail -1) && [ -n "$window" ] && break
    sleep 0.1
  done
  sleep 1
  [ $# -gt 0 ] && xdotool "$@" && sleep 0.5
  xdotool mousemove 1000 700
  sleep 0.3
  xwd -id "$window" -out "$work/$name.xwd"
  kill "$terminal"
  terminal=
  # The window's 1-pixel border off, the 2-pixel inner border and `rows` rows of 13 pixels kept.
  python3 - "$work/$name.xwd" "$out/$name.png" "$rows" <<'PYTHON'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
head = struct.unpack('>25I', data[:100])
size, width, height, order, line, colours = head[0], head[4], head[5], head[7], head[12], head[19]
pixels = data[size + colours * 12:]
bottom = min(height - 1, 1 + 2 + 13 * int(sys.argv[3]) + 2)
rows = bytearray()
for y in range(1, bottom):
    rows.append(0)
    for x in range(1, width - 1):
        p = pixels[y * line + x * 4:y * line + x * 4 + 4]
        b, g, r = (p[0], p[1], p[2]) if order == 0 else (p[3], p[2], p[1])
        rows.append((r * 11 + g * 16 + b * 5) // 32)
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
header = struct.pack('>IIBBBBB', width - 2, bottom - 1, 8, 0, 0, 0, 0)
open(sys.argv[2], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(rows), 9)) + chunk(b'IEND', b''))
PYTHON
}

capture terminal "$lines"
capture terminal-reverse-band "$band"
# Pressed on the "2" of line 2, released on the "t" of line 17's "text".
capture terminal-selection "$lines" 30 mousemove 36 22 mousedown 1 mousemove 200 120 mousemove 57 217 mouseup 1
capture terminal-listing "cd '$work/listing' && LC_ALL=C ls -l --time-style='+%b %e  %Y'" 16
