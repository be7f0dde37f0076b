#!/bin/bash
# Captures the text recognition corpus from real programs on a private Xvfb: each layout light and dark, each
# alone and inside a desktop frame 10-30 pixels wide (dark, or a wallpaper of another colour), with the lines it
# shows in <layout>.txt (a line per row of the screen in reading order; "~~ " before a line that may be read or
# left out). Terminals are xterms running tmux, whose panes give the lines shown; the other layouts are the Tk
# windows of text-corpus.tcl and the Qt windows of text_corpus_windows (tests/platform/helpers; built in the
# build folder, or where VESK_BUILD says).
# The corpus test and bench_text_recognition read the committed pictures; this runs by hand only.
# Needs, beyond Vesk's build packages: xterm tk tmux vim less man-db tree qrencode zint x11-apps (xwd).
#   scripts/make-text-corpus.sh [output folder, default tests/support/text-corpus] [layouts, default all]
set -euo pipefail
here=$(realpath "$(dirname "$0")")
out=$(realpath "${1:-$here/../tests/support/text-corpus}")
only=("${@:2}")
# wanted <layout>: whether to make it this time.
wanted() {
  [ ${#only[@]} -eq 0 ] && return 0
  local layout
  for layout in "${only[@]}"; do [ "$layout" = "$1" ] && return 0; done
  return 1
}
mkdir -p "$out"
screen=1600x1000
# shellcheck source=text-shots.sh
source "$here/text-shots.sh"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# frame_for <picture>: a frame width of 10-30 pixels of the picture's own, whatever else is made.
frame_for() {
  local sum
  sum=$(printf '%s' "$1" | cksum | cut -d' ' -f1)
  echo $((10 + sum % 21))
}

# The desktop's colour around framed pictures; a few layouts set another wallpaper for their call.
desktop=1e1e1e

# lines_of <file>: what a screen's text shows as lines: trailing spaces and blank rows dropped, runs of spaces
# between words made one.
lines_of() {
  sed -e 's/[[:space:]]*$//' -e 's/^[[:space:]]*//' -e 's/[[:space:]][[:space:]]*/ /g' -e '/^$/d' "$1"
}

# same_lines <layout> <lines file>: the light and dark windows of a layout must show the same lines.
same_lines() {
  if [ -f "$out/$1.txt" ] && [ "$2" != "$out/$1.txt" ]; then
    diff "$out/$1.txt" "$2" >&2 || { echo "$1: the themes show different lines" >&2; exit 1; }
  else
    cp "$2" "$out/$1.txt"
  fi
}

cat >"$work/tmux.conf" <<'TMUX'
set -g status off
set -g default-terminal screen-256color
set -g escape-time 0
set -g status-style bg=green,fg=black
set -g status-left "[work] "
set -g status-right "Fri 18 Dec"
set -g window-status-current-format "#I:#W*"
TMUX
tmux_() { tmux -L "corpus-$$" -f "$work/tmux.conf" "$@"; }

# The pane texts of a tmux session, left pane first, then the status line where shown.
panes_text() {
  local pane
  for pane in $(tmux_ list-panes -t "$1" -F '#{pane_left} #{pane_top} #{pane_id}' | sort -n -k1 -k2 | cut -d' ' -f3); do
    tmux_ capture-pane -p -t "$pane"
  done
  if [ "$(tmux_ show -v -t "$1" status)" = on ]; then
    echo "[work] 0:$(tmux_ display -p -t "$1" '#W')* Fri 18 Dec"
  fi
}

theme_colours() {
  if [ "$1" = dark ]; then echo "-bg #1e1e1e -fg #dcdcdc"; else echo "-bg white -fg black"; fi
}

# xterm_in <session> <theme> <geometry> <font options...> -- <tmux new-session arguments...>: an xterm with a tmux
# client of a new session.
xterm_in() {
  local session=$1 theme=$2 geometry=$3 font=()
  shift 3
  while [ "$1" != -- ]; do font+=("$1"); shift; done
  shift
  # shellcheck disable=SC2046 # the colours are options
  started xterm -T "fixture-$session" $(theme_colours "$theme") "${font[@]}" -geometry "$geometry" \
    -e tmux -L "corpus-$$" -f "$work/tmux.conf" new-session -s "$session" "$@"
}

# terminal <layout> <theme> <cols>x<rows> <font options...> [-- steps <xdotool steps>] -- <command> [tmux
# commands]: the command in an xterm, kept inside the window's border.
terminal() {
  local layout=$1 theme=$2 size=$3 font=() steps=()
  shift 3
  while [ "$1" != -- ]; do font+=("$1"); shift; done
  shift
  if [ "$1" = steps ]; then
    shift
    while [ "$1" != -- ]; do steps+=("$1"); shift; done
    shift
  fi
  local name=$layout-$theme
  wanted "$layout" || return 0
  xterm_in "$name" "$theme" "$size+0+0" "${font[@]}" -- "$1; sleep 600" "${@:2}"
  grab "$(window_named "fixture-$name")" "$work/$name.xwd" 2 "${steps[@]}"
  panes_text "$name" >"$work/$name.screen"
  tmux_ kill-session -t "$name"
  stop_all
  keep "$work/$name.xwd" "$out/$name.png" rgb 2 2 -2 -2 "$(frame_for "$name")" "$desktop"
  lines_of "$work/$name.screen" >"$work/$name.txt"
  same_lines "$layout" "$work/$name.txt"
}

# side_by_side <layout> <theme> <left cols>x<rows> <right cols> <left command> <right command>: two xterms
# beside each other, taken in one capture.
side_by_side() {
  local layout=$1 theme=$2 left=$3 right=$4
  local name=$layout-$theme rows=${left#*x}
  wanted "$layout" || return 0
  local font=(-fa "DejaVu Sans Mono" -fs 10)
  xterm_in "$name-left" "$theme" "$left+0+0" "${font[@]}" -- "$5; sleep 600"
  local first second
  first=$(window_named "fixture-$name-left")
  eval "$(xdotool getwindowgeometry --shell "$first")"
  local gap=$((WIDTH + 4))
  xterm_in "$name-right" "$theme" "${right}x$rows+$gap+0" "${font[@]}" -- "$6; sleep 600"
  second=$(window_named "fixture-$name-right")
  sleep 2
  timeout 5 xdotool mousemove $((${screen%x*} - 10)) $((${screen#*x} - 10))
  sleep 0.5
  { panes_text "$name-left"; panes_text "$name-right"; } >"$work/$name.screen"
  eval "$(xdotool getwindowgeometry --shell "$second")"
  timeout 10 xwd -root -out "$work/$name.xwd"
  tmux_ kill-session -t "$name-left"
  tmux_ kill-session -t "$name-right"
  stop_all
  keep "$work/$name.xwd" "$out/$name.png" rgb 2 2 $((X + WIDTH - 2)) $((Y + HEIGHT - 2)) "$(frame_for "$name")" "$desktop"
  lines_of "$work/$name.screen" >"$work/$name.txt"
  same_lines "$layout" "$work/$name.txt"
}

# tk <layout> <corpus name> <theme> [picture files]: a Tk window of text-corpus.tcl, whole.
tk() {
  local layout=$1 name=$2-$3 theme=$3
  wanted "$2" || return 0
  started wish "$here/text-corpus.tcl" "$layout" "$theme" "fixture-$name" "$work/$name.txt" "${@:4}"
  grab "$(window_named "fixture-$name")" "$work/$name.xwd" 1.5
  stop_all
  keep "$work/$name.xwd" "$out/$name.png" rgb 0 0 0 0 "$(frame_for "$name")" "$desktop"
  same_lines "$2" "$work/$name.txt"
}

# qt <layout> <corpus name> <theme> [library status]: a Qt window of text_corpus_windows, whole.
windows=${VESK_BUILD:-$here/../build}/text_corpus_windows
qt() {
  local layout=$1 name=$2-$3 theme=$3
  wanted "$2" || return 0
  started "$windows" "$layout" "$theme" "fixture-$name" "$work/$name.txt" ${4:+"$4"}
  grab "$(window_named "fixture-$name")" "$work/$name.xwd" 1.5
  stop_all
  keep "$work/$name.xwd" "$out/$name.png" rgb 0 0 0 0 "$(frame_for "$name")"
  same_lines "$2" "$work/$name.txt"
}

# The files the terminals show.
files=$work/files
mkdir -p "$files/project/src" "$files/project/tests" "$files/project/docs" "$files/listing/photos" "$files/listing/music"
(
  cd "$files/listing"
  for name in budget.ods notes.txt report.pdf todo.md invoice-2026-11.pdf backup.tar.gz setup.sh run-tests.sh \
    holiday.jpg scan-0042.png letter.odt song.ogg; do
    echo "$name" >"$name"
  done
  chmod +x setup.sh run-tests.sh
  ln -s notes.txt latest-notes
  ln -s report.pdf shared-report
  touch -h -d "2026-12-14 09:12" ./* ./*/
)
(
  cd "$files/project"
  for file in CMakeLists.txt README.md LICENSE src/main.cpp src/parser.cpp src/parser.h src/tokens.h tests/parser_test.cpp \
    tests/tokens_test.cpp docs/guide.md docs/changes.md; do
    echo x >"$file"
  done
  ln -s README.md readme.link
)
cat >"$files/count.c" <<'CODE'
#include <stdio.h>
#include <string.h>

/* Counts the words read from the standard input. */
int main(void)
{
    char line[256];
    int words = 0;
    int inside = 0;

    while (fgets(line, sizeof line, stdin) != NULL) {
        for (size_t n = 0; n < strlen(line); n++) {
            if (line[n] == ' ' || line[n] == '\n') {
                inside = 0;
            } else if (!inside) {
                inside = 1;
                words++;
            }
        }
    }
    printf("%d words\n", words);
    return 0;
}
CODE
cat >"$files/release.txt" <<'PROSE'
Release notes

Version 4.2 brings scrolling captures to every window that scrolls
with the mouse wheel. The capture stops by itself at the end of the
page, or when you press Escape, and joins the pieces into one tall
picture without the repeated headers of the page.

Recordings can now be paused as often as you like. The parts are
joined when you stop, and the sound stays in step with the picture
across every pause.

The library finds a capture by the words it shows. Text is read on
this computer as each capture is saved, and nothing is sent anywhere.

Known problems: a few programs draw their own scroll bars and do not
scroll when asked; capture them a screen at a time.
PROSE
cat >"$files/session.sh" <<'SESSION'
run() { printf 'ana@desk:~/notes$ %s\n' "$1"; eval "$1"; }
cd "$1"
printf 'Buy a new keyboard\nSend the invoice to Marta\nBook the train to Porto\nRenew the domain name\n' >todo.txt
printf 'The release is planned for Friday.\nThe release notes are in docs.\nAsk Tom about the release date.\n' >notes.txt
run 'cat todo.txt'
run 'wc -l todo.txt notes.txt'
run 'grep -n release notes.txt'
run 'sort -r todo.txt | head -n 2'
printf 'ana@desk:~/notes$ '
SESSION
mkdir -p "$files/notes"
cat >"$files/processes.sh" <<'TOP'
printf 'top - 10:42:07 up 12 days, 3:05, 2 users, load average: 0.42, 0.57, 0.61\n'
printf 'Tasks: 212 total, 1 running, 211 sleeping, 0 stopped, 0 zombie\n'
printf 'MiB Mem: 15843.2 total, 6120.4 free, 4211.9 used, 5510.9 buff/cache\n\n'
printf '\033[7m%-80s\033[0m' '    PID USER      PR  NI    VIRT    RES  %CPU  %MEM     TIME+ COMMAND'
printf '%7s %-9s %3s %3s %7s %6s %5s %5s %9s %s\n' \
  1842 ana 20 0 3421876 412332 12.3 2.5 14:02.11 firefox \
  977 root 20 0 291340 88412 4.0 0.5 3:12.40 Xorg \
  2210 ana 20 0 1012884 154220 2.7 1.0 0:48.09 vesk \
  15 root 20 0 0 0 0.3 0.0 0:07.72 rcu_sched \
  2388 ana 20 0 23412 5120 0.3 0.0 0:00.41 top \
  1 root 20 0 167812 11904 0.0 0.1 0:05.33 systemd \
  612 root 20 0 47220 7304 0.0 0.0 0:00.92 systemd-udevd \
  1420 ana 20 0 9016 4312 0.0 0.0 0:00.05 bash
TOP
cat >"$files/build.sh" <<'BUILD'
printf '[ 12%%] Building CXX object src/parser.cpp.o\n[ 25%%] Building CXX object src/tokens.cpp.o\n'
printf '[ 37%%] Building CXX object src/main.cpp.o\n[ 50%%] Linking CXX executable count\n'
printf '[ 62%%] Building CXX object tests/parser_test.cpp.o\n[ 75%%] Linking CXX executable parser_test\n'
printf '[100%%] Built target parser_test\n'
BUILD
cat >"$files/log.sh" <<'LOG'
printf '10:41:02 start serving on port 8080\n10:41:05 GET /index.html 200\n10:41:05 GET /style.css 200\n'
printf '10:41:06 GET /logo.png 304\n10:41:09 POST /login 302\n10:41:10 GET /account 200\n10:41:31 GET /missing 404\n'
LOG

qrencode -s 5 -m 2 -o "$work/qr.png" "https://example.org/guide/start"
qrencode -s 8 -m 2 -o "$work/qr-large.png" "https://example.org/app/download?from=poster"
zint --barcode=13 --height=40 --scale=1.5 --notext -d 400638133393 -o "$work/barcode.png" >/dev/null
tk_layouts=(page-colours:page editor-files:editor editor-list:editor-list table-sentences:sentences table-tasks:tasks table-ruled:ruled table-numbers:numbers
  table-settings:settings list-links:links list-help:help list-help-small:help-small
  list-words:words list-sidebar:sidebar dialog-export:dialog web-release:web
  prose-columns:columns prose-sizes:sizes codes-qr:codes codes-poster:poster struck-todo:todo dialog-find:find)
qt_layouts=(qt-preferences:preferences qt-mailbox:mailbox qt-print:print qt-files:files qt-library:library)

for theme in light dark; do
  mono=(-fa "DejaVu Sans Mono" -fs 11)
  terminal terminal-session "$theme" 80x24 -- steps mousemove 50 40 mousedown 1 mousemove 200 60 mousemove 300 75 mouseup 1 -- \
    "sh '$files/session.sh' '$files/notes'"
  terminal terminal-ls "$theme" 84x16 "${mono[@]}" -- \
    "cd '$files/listing' && ls --color=always -F && LC_ALL=C ls -l --color=always --time-style='+%b %e %H:%M' -d setup.sh latest-notes photos notes.txt"
  terminal terminal-man "$theme" 80x24 -- "MANWIDTH=80 man grep"
  # Further down the same page: justified lines, bold options and underlined arguments.
  terminal terminal-man-options "$theme" 80x24 -- "MANWIDTH=80 MANPAGER='less -G -p ^OPTIONS' man grep"
  # The same page in a large font: its rows set close, the gaps of justified lines and the synopsis' dots wide.
  terminal terminal-man-large "$theme" 80x24 -fa "DejaVu Sans Mono" -fs 15 -- "MANWIDTH=80 man grep"
  # The cursor on the empty third line, the file filling the window. Vim does not ask the terminal for its
  # colours, whose late answer would change the theme asked for.
  terminal terminal-vim "$theme" 80x24 "${mono[@]}" -- \
    "cd '$files' && vim -u NONE -N --cmd 'set t_RB= t_RF= t_u7= t_RV=' -c 'set background=$theme' -c 'syntax on' -c 'set number' +3 count.c"
  terminal terminal-less "$theme" 80x18 -fa "DejaVu Sans Mono" -fs 12 -- "cd '$files' && less -N release.txt"
  terminal terminal-top "$theme" 80x14 -fa "DejaVu Sans Mono" -fs 10 -- "sh '$files/processes.sh'"
  side_by_side terminal-tree-code "$theme" 40x26 60 "cd '$files' && tree project" "cat '$files/count.c'"
  terminal terminal-split "$theme" 100x14 "${mono[@]}" -- \
    "sh '$files/build.sh'" ';' set status on ';' rename-window build ';' split-window -h "sh '$files/log.sh'; sleep 600"
  # A light page on a wallpaper of another colour than the usual dark one.
  desktop=3b3030 terminal terminal-entries "$theme" 80x30 -fa "Nimbus Mono PS" -fs 13 -- "seq 1 29 | sed 's/.*/Entry & value/'"
  desktop=2e3b4e tk cities table-cities "$theme"
  for entry in "${tk_layouts[@]}"; do
    tk "${entry#*:}" "${entry%%:*}" "$theme" "$work/qr.png" "$work/barcode.png" "$work/qr-large.png"
  done
  for entry in "${qt_layouts[@]}"; do
    qt "${entry#*:}" "${entry%%:*}" "$theme"
  done
  # A status that runs within a line height of the note set between its two rows.
  qt library qt-library-note "$theme" "Nothing was heard from the microphone during this recording; check that it is not muted."
done
ls "$out" | wc -l
