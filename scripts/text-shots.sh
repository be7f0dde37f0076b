# Shared by the scripts that capture the text recognition pictures (sourced, not run): a private Xvfb, and
# helpers that keep a real window's pixels as a small PNG.
#   source scripts/text-shots.sh; `out` is the output folder, `work` a scratch folder removed at exit.
# `screen` (default 1280x800) is the screen's size: the fonts' smoothing follows it, so a set of pictures is
# made again the same only on a screen of the size it was made on.
screen=${screen:-1280x800}
work=$(mktemp -d)
display=:$((200 + RANDOM % 500))
Xvfb "$display" -screen 0 "${screen}x24" -nolisten tcp &
server=$!
program=
programs=()
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null
  for started in "${programs[@]}"; do kill "$started" 2>/dev/null; done
  kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display
sleep 1

# keep <xwd> <png> <grey|rgb> <left> <top> <right> <bottom> [frame [colour]]: the window's pixels in the box (edges from
# the right and bottom where not above 0) as a PNG, grey as the recogniser weighs colours or in colour. With a
# frame width, also <png>-framed.png: the same inside a desktop frame that many pixels wide (dark, #1e1e1e, or the
# colour given as six hex digits), as an area chosen a little larger than the window gives.
keep() {
  python3 - "$@" <<'PYTHON'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
head = struct.unpack('>25I', data[:100])
size, width, height, order, line, colours = head[0], head[4], head[5], head[7], head[12], head[19]
pixels = data[size + colours * 12:]
grey = sys.argv[3] == 'grey'
left, top, right, bottom = (int(v) for v in sys.argv[4:8])
frame = int(sys.argv[8]) if len(sys.argv) > 8 else 0
desktop = bytes.fromhex(sys.argv[9] if len(sys.argv) > 9 else '1e1e1e')
right = min(width, right if right > 0 else width + right)
bottom = min(height, bottom if bottom > 0 else height + bottom)
def pixel(x, y):
    p = pixels[y * line + x * 4:y * line + x * 4 + 4]
    b, g, r = (p[0], p[1], p[2]) if order == 0 else (p[3], p[2], p[1])
    return bytes(((r * 11 + g * 16 + b * 5) // 32,)) if grey else bytes((r, g, b))
rows = [b''.join(pixel(x, y) for x in range(left, right)) for y in range(top, bottom)]
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
def write(path, rows, width):
    header = struct.pack('>IIBBBBB', width, len(rows), 8, 0 if grey else 2, 0, 0, 0)
    body = zlib.compress(b''.join(b'\0' + row for row in rows), 9)
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', body) + chunk(b'IEND', b''))
write(sys.argv[2], rows, right - left)
if frame:
    dark = bytes(((desktop[0] * 11 + desktop[1] * 16 + desktop[2] * 5) // 32,)) if grey else desktop
    side = dark * frame
    outer = [dark * (right - left + 2 * frame)] * frame
    write(sys.argv[2][:-4] + '-framed.png', outer + [side + row + side for row in rows] + outer, right - left + 2 * frame)
PYTHON
}

# started <program...>: runs the program in the background until the script ends or `stop_all` is called.
started() {
  "$@" &
  programs+=($!)
}
stop_all() {
  for started in "${programs[@]}"; do kill "$started" 2>/dev/null || true; wait "$started" 2>/dev/null || true; done
  programs=()
}

# window_named <title>: the id of the visible window so titled, once it is shown.
window_named() {
  local window=
  for _ in $(seq 50); do
    window=$(timeout 5 xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1) && [ -n "$window" ] && break
    sleep 0.1
  done
  echo "$window"
}

# grab <window> <xwd file> <seconds to settle> [xdotool steps]: once the window has drawn, the steps taken and
# the pointer moved out of the way, the window's pixels.
grab() {
  local window=$1 file=$2
  sleep "$3"
  shift 3
  [ $# -gt 0 ] && timeout 10 xdotool "$@" && sleep 0.5
  timeout 5 xdotool mousemove $((${screen%x*} - 10)) $((${screen#*x} - 10))
  sleep 0.3
  timeout 10 xwd -id "$window" -out "$file"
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
  grab "$(window_named "fixture-$name")" "$work/$name.xwd" 1.2 "${steps[@]}"
  kill "$program"
  wait "$program" 2>/dev/null || true
  program=
  # shellcheck disable=SC2086 # the box is four numbers
  keep "$work/$name.xwd" "$out/$name.png" "$mode" $box
}
