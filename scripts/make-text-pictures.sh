#!/bin/bash
# Captures the pictures of the text recognition tests from real programs on a private Xvfb. From a classic
# xterm (its own bitmap font, 80 x 30), as grey PNGs inside the window's border: plain numbered lines, lines 2-17
# in reverse video to the full width, xterm's own selection from the middle of line 2 to the middle of line 17,
# and `ls -l` of a folder made for it. In colour: an xterm in DejaVu Sans Mono 12 showing a manual page with
# underlined words (light and dark), `ls -l --color=always`, a dark xterm with a light band, and the Tk windows
# of text-pictures.tcl in a light and a dark theme, and a dark one with a light QR code, also inside a dark frame.
#   scripts/make-text-pictures.sh [output folder, default tests/support/text-pictures]
set -euo pipefail
out=$(realpath "${1:-$(dirname "$0")/../tests/support/text-pictures}")
# shellcheck source=text-shots.sh
source "$(dirname "$0")/text-shots.sh"

lines='for i in $(seq 1 29); do echo "Line $i text"; done'
band='echo "Line 1 text"; for i in $(seq 2 17); do printf "\033[7m%-80s\033[0m" "Line $i text"; done; for i in $(seq 18 29); do echo "Line $i text"; done'

mkdir "$work/listing"
for name in alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima; do
  head -c $((${#name} * 3791)) /dev/zero >"$work/listing/$name.log"
  touch -d "2026-05-${#name} 10:30" "$work/listing/$name.log"
done
mkdir "$work/listing/notes" "$work/listing/src"
touch -d "2026-04-02 09:15" "$work/listing/notes" "$work/listing/src"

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
qrencode -s 4 -m 2 --foreground=DCDCDC --background=1E1E1E -o "$work/qr-dark.png" "https://example.org/app/download?from=poster"
shot tk-qr-dark rgb "0 0 0 0 14" -- wish "$(dirname "$0")/text-pictures.tcl" qr dark fixture-tk-qr-dark "$work/qr-dark.png"
