#!/bin/bash
# Captures the pictures of the text recognition tests from real programs on a private Xvfb. From a classic
# xterm (its own bitmap font, 80 x 30), as grey PNGs inside the window's border: plain numbered lines, lines 2-17
# in reverse video to the full width, xterm's own selection from the middle of line 2 to the middle of line 17,
# and `ls -l` of a folder made for it. In colour: an xterm in DejaVu Sans Mono 12 showing a manual page with
# underlined words (light and dark), `ls -l --color=always`, a dark xterm with a light band, and the Tk windows
# of text-pictures.tcl in a light and a dark theme.
#   scripts/make-text-pictures.sh [output folder, default tests/support/text-pictures]
set -euo pipefail
out=$(realpath "${1:-$(dirname "$0")/../tests/support/text-pictures}")
work=$(mktemp -d)
display=:$((200 + RANDOM % 500))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp &
server=$!
program=
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null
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

# keep <xwd> <png> <grey|rgb> <left> <top> <right> <bottom>: the window's pixels in the box (edges from the
# right and bottom where not above 0) as a PNG, grey as the recogniser weighs colours or in colour.
keep() {
  python3 - "$@" <<'PYTHON'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
head = struct.unpack('>25I', data[:100])
size, width, height, order, line, colours = head[0], head[4], head[5], head[7], head[12], head[19]
pixels = data[size + colours * 12:]
grey = sys.argv[3] == 'grey'
left, top, right, bottom = (int(v) for v in sys.argv[4:8])
right = min(width, right if right > 0 else width + right)
bottom = min(height, bottom if bottom > 0 else height + bottom)
rows = bytearray()
for y in range(top, bottom):
    rows.append(0)
    for x in range(left, right):
        p = pixels[y * line + x * 4:y * line + x * 4 + 4]
        b, g, r = (p[0], p[1], p[2]) if order == 0 else (p[3], p[2], p[1])
        rows += bytes(((r * 11 + g * 16 + b * 5) // 32,)) if grey else bytes((r, g, b))
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
header = struct.pack('>IIBBBBB', right - left, bottom - top, 8, 0 if grey else 2, 0, 0, 0)
open(sys.argv[2], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(rows), 9)) + chunk(b'IEND', b''))
PYTHON
}

# shot <name> <grey|rgb> <left top right bottom> [xdotool steps] -- <program...>: starts the program, which
# titles its window "fixture-<name>", and keeps the box of its window.
shot() {
  local name=$1 mode=$2 box=$3 steps=()
  shift 3
  while [ "$1" != -- ]; do steps+=("$1"); shift; done
  shift
  "$@" &
  program=$!
  local window=
  for _ in $(seq 50); do
    window=$(timeout 5 xdotool search --onlyvisible --name "^fixture-$name\$" 2>/dev/null | tail -1) && [ -n "$window" ] && break
    sleep 0.1
  done
  sleep 1.2
  [ ${#steps[@]} -gt 0 ] && timeout 10 xdotool "${steps[@]}" && sleep 0.5
  timeout 5 xdotool mousemove 1200 780
  sleep 0.3
  timeout 10 xwd -id "$window" -out "$work/$name.xwd"
  kill "$program"
  wait "$program" 2>/dev/null || true
  program=
  # shellcheck disable=SC2086 # the box is four numbers
  keep "$work/$name.xwd" "$out/$name.png" "$mode" $box
}

# capture <name> <shell command> [rows to keep] [xdotool steps]: a classic xterm (its own bitmap font, 80 x 30)
# as grey, its 1-pixel border off, the 2-pixel inner border and `rows` rows of 13 pixels kept.
capture() {
  local name=$1 command=$2 rows=${3:-30}
  shift 3 || shift $#
  shot "$name" grey "1 1 -1 $((1 + 2 + 13 * rows + 2))" "$@" -- xterm -T "fixture-$name" -geometry 80x30+0+0 -e sh -c "$command; sleep 600"
}

capture terminal "$lines"
capture terminal-reverse-band "$band"
# Pressed on the "2" of line 2, released on the "t" of line 17's "text".
capture terminal-selection "$lines" 30 mousemove 36 22 mousedown 1 mousemove 200 120 mousemove 57 217 mouseup 1
capture terminal-listing "cd '$work/listing' && LC_ALL=C ls -l --time-style='+%b %e  %Y'" 16

manual='printf "NAME\n       packages - where to find them\n\nDESCRIPTION\n       Packages are listed on \033[4mhttps://example.org/packages/stable\033[0m every night.\n       Report problems at \033[4mhttps://bugs.example.com/new/report\033[0m as soon as you can.\n       The \033[4mcopying policy\033[0m and the \033[4mgrouping of pages\033[0m apply.\n       Use \033[4m--list\033[0m to print them and \033[4m--quiet\033[0m to keep still.\n\nSEE ALSO\n       \033[4mpkg-list\033[0m(1), \033[4mpkg-mirror\033[0m(5)\n"'
mkdir "$work/colours"
(
  cd "$work/colours"
  echo notes >notes.txt
  printf '#!/bin/sh\n' >script.sh
  chmod +x script.sh
  ln -s notes.txt link.txt
  mkdir docs
  echo x >readme.md
  touch -h -d "2026-12-17 16:33" notes.txt script.sh link.txt docs readme.md
)
# Rows of 20 pixels, the cursor's row left out.
face=(-fa "DejaVu Sans Mono" -fs 12)
shot terminal-manual-page rgb "2 2 -2 222" -- xterm -T fixture-terminal-manual-page "${face[@]}" -geometry 90x16+0+0 -e sh -c "$manual; sleep 600"
shot terminal-manual-page-dark rgb "2 2 -2 222" -- xterm -T fixture-terminal-manual-page-dark -bg black -fg white "${face[@]}" \
  -geometry 90x16+0+0 -e sh -c "$manual; sleep 600"
shot terminal-colour-listing rgb "2 2 -2 122" -- xterm -T fixture-terminal-colour-listing "${face[@]}" -geometry 70x8+0+0 \
  -e sh -c "cd '$work/colours' && LC_ALL=C ls -l --color=always --time-style='+%b %e %H:%M'; sleep 600"
shot terminal-dark-reverse-band rgb "2 2 -2 -2" -- xterm -T fixture-terminal-dark-reverse-band -bg black -fg white -geometry 80x30+0+0 \
  -e sh -c "$band; sleep 600"
for theme in light dark; do
  for layout in links table ruled tree panel; do
    shot "tk-$layout-$theme" rgb "0 0 0 0" -- wish "$(dirname "$0")/text-pictures.tcl" "$layout" "$theme" "fixture-tk-$layout-$theme"
  done
done
