#!/usr/bin/env bash
# htviewer driven as a person drives it, on the display in DISPLAY or else on an Xvfb display of its own: keys,
# the wheel and Ctrl + wheel move and zoom the view to the offsets and scales that the viewer logs ("view X Y
# SCALE"), the window then shows the rows of "htcli render" at that offset, and a double / triple click with Ctrl+C
# put the word / the paragraph on the clipboard. Exits 77 (skipped) when xdotool is missing, or when there is
# neither a display nor Xvfb.
# With CANVAS (gp, the default, or d2d) the viewer and the renderer both draw with that back-end.
# Usage: htviewer_input_test.sh HTVIEWER HTCLI SCREEN_COMPARE FONTS_CONF [CANVAS]
set -euo pipefail
htviewer=$1
htcli=$2
screen_compare=$3
fonts_conf=$4
canvas=${5:-gp}
command -v xdotool >/dev/null || { echo "xdotool is not installed: skipped"; exit 77; }
[ -n "${DISPLAY:-}" ] || command -v Xvfb >/dev/null || { echo "no display and no Xvfb: skipped"; exit 77; }

dir=$(mktemp -d)
xvfb_pid=
viewer_pid=
cleanup() {
  if [ -n "$viewer_pid" ]; then kill "$viewer_pid" 2>/dev/null || true; wait "$viewer_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- viewer log" >&2
  cat "$dir/log" >&2 || true
  exit 1
}

# Like scripts/test.sh: the display in DISPLAY, or, without one, an Xvfb display of the test's own.
if [ -z "${DISPLAY:-}" ]; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$dir/display" ] || { cat "$dir/xvfb.log"; fail "Xvfb did not start"; }
  export DISPLAY=":$(head -n 1 "$dir/display")"
fi
mkdir -p "$dir/runtime" "$dir/config" "$dir/cache" "$dir/data"
chmod 700 "$dir/runtime"
export XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache"
export XDG_DATA_HOME="$dir/data" GTK_THEME=Adwaita NO_AT_BRIDGE=1 FONTCONFIG_FILE="$fonts_conf"

# 50 paragraphs of 40 px: 2000 px of content whatever the fonts, each block's text its own. The right margin leaves a
# strip without text to click into.
{
  printf '<html><head><style>body{margin:0;font:16px "Times New Roman"} p{height:40px;margin:0 60px 0 10px;'
  printf 'overflow:hidden} .odd{background:#e8f0ff}</style></head><body>\n'
  printf '<p id=d1>Zebra is the first word of this paragraph.</p>\n'
  for i in $(seq 2 50); do
    if ((i % 2)); then c=odd; else c=even; fi
    printf '<p class=%s>Block %d of the page: text that tells this block from its neighbours.</p>\n' "$c" "$i"
  done
  printf '</body></html>\n'
} >"$dir/page.html"

: >"$dir/log"
"$htviewer" "$dir/page.html" --size 400x300 --bars none --selection --log --canvas "$canvas" >"$dir/log" \
  2>"$dir/viewer.err" &
viewer_pid=$!

lines() { wc -l <"$dir/log"; }
# Waits until a line after line MARK matches the extended regular expression; prints the first such line.
wait_line() {
  local mark=$1 pattern=$2 line
  for _ in $(seq 300); do
    line=$(tail -n +"$((mark + 1))" "$dir/log" | grep -E -m 1 -x "$pattern" || true)
    if [ -n "$line" ]; then
      echo "$line"
      return 0
    fi
    kill -0 "$viewer_pid" 2>/dev/null || fail "htviewer ended: $(cat "$dir/viewer.err")"
    sleep 0.1
  done
  fail "no line '$pattern' after line $mark"
}
# The last view line once the view has been still for a moment (a zoom passes through several scales).
settled_view() {
  local last now
  last=$(grep '^view ' "$dir/log" | tail -n 1)
  for _ in $(seq 50); do
    sleep 0.3
    now=$(grep '^view ' "$dir/log" | tail -n 1)
    [ "$now" = "$last" ] && { echo "$now"; return 0; }
    last=$now
  done
  fail "the view does not settle"
}

ready=$(wait_line 0 'ready [0-9]+ [0-9]+ [0-9]+ [0-9]+')
read -r _ cx cy cw ch <<<"$ready"
[ "$cw $ch" = "400 300" ] || fail "client area $cw x $ch"
wait_line 0 'view 0 0 100' >/dev/null

# The whole document as the offscreen renderer draws it at the client's width, and where the first block lies.
"$htcli" render "$dir/page.html" "$dir/rendered.png" --width "$cw" --boxes --canvas "$canvas" >"$dir/boxes" ||
  fail "htcli render"
read -r _ dl dt _ db < <(grep '^#d1 ' "$dir/boxes") || fail "no box for the first block"
max_offset=$((2000 - ch))

# The window shows the rendered rows OFFSET .. OFFSET + height.
shows_rows() {
  local offset=$1 what=$2 out
  out=$("$screen_compare" "$cx" "$cy" "$cw" "$ch" "$dir/rendered.png" "$offset" 2>&1) ||
    fail "$what: the window does not show the rendered rows at $offset: $out"
}

# The keyboard focus: a click into the empty strip at the right (it scrolls nothing and selects nothing).
xdotool mousemove "$((cx + cw - 20))" "$((cy + ch - 20))" click 1
sleep 0.3

step() {  # step EXPECTED-VIEW WHAT xdotool-arguments...
  local expected=$1 what=$2 mark
  shift 2
  mark=$(lines)
  xdotool "$@"
  wait_line "$mark" "$expected" >/dev/null || fail "$what"
}

step "view 0 300 100" "Page Down scrolls one window height" key Next
shows_rows 300 "after Page Down"
step "view 0 348 100" "Down x 3 scrolls 3 x 16 px" key Down key Down key Down
shows_rows 348 "after Down x 3"
step "view 0 $max_offset 100" "Ctrl+End goes to the end" key ctrl+End
shows_rows "$max_offset" "after Ctrl+End"
# One notch up: 120 px, animated.
step "view 0 $((max_offset - 120)) 100" "a wheel notch scrolls 120 px" click 4
shows_rows "$((max_offset - 120))" "after the wheel"

# Ctrl + one notch up: 100 -> 113, animated; the offset keeps the same document row at the top.
mark=$(lines)
xdotool keydown ctrl click 4 keyup ctrl
wait_line "$mark" 'view 0 [0-9]+ 113' >/dev/null
read -r _ _ y113 s <<<"$(settled_view)"
[ "$s" = 113 ] || fail "Ctrl + wheel ends at $s %"
# Each of the zoom's steps (at most 11 in its 100 ms) rounds the offset it scales: half a pixel apiece.
expected=$(((max_offset - 120) * 113 / 100))
((y113 >= expected - 7 && y113 <= expected + 7)) || fail "offset $y113 at 113 %, about $expected expected"

# Ctrl + keypad plus: 10 more, at once; the offset scales with it.
y123=$(((y113 * 123 * 2 + 113) / (113 * 2)))
step "view 0 (${y123}|$((y123 - 1))|$((y123 + 1))) 123" "Ctrl+KP_Add zooms to 123 %" key ctrl+KP_Add
read -r _ _ y123 _ <<<"$(settled_view)"
# Ctrl+0: back to 100 %; the window then shows the rendered rows at the logged offset.
mark=$(lines)
xdotool key ctrl+0
line=$(wait_line "$mark" 'view 0 [0-9]+ 100')
read -r _ _ y100 _ <<<"$(settled_view)"
expected=$(((y123 * 100 * 2 + 123) / (123 * 2)))
((y100 >= expected - 1 && y100 <= expected + 1)) || fail "offset $y100 at 100 %, about $expected expected ($line)"
shows_rows "$y100" "after Ctrl+0"

# Back to the top, where the word is.
step "view 0 0 100" "Ctrl+Home goes to the top" key ctrl+Home
shows_rows 0 "after Ctrl+Home"
# A point in the first letters of the block's first word, halfway down its line.
wx=$((cx + dl + 12))
wy=$((cy + (dt + db) / 2))
xdotool mousemove "$wx" "$wy" click --repeat 2 --delay 120 1
sleep 0.5
xdotool key ctrl+c
sleep 0.3
text=$("$htcli" clip get text) || fail "clip get text after the double click"
[ "$text" = Zebra ] || fail "a double click and Ctrl+C copied '$text', not the word"
sleep 1
xdotool mousemove "$wx" "$wy" click --repeat 3 --delay 120 1
sleep 0.5
xdotool key ctrl+c
sleep 0.3
text=$("$htcli" clip get text) || fail "clip get text after the triple click"
[ "$text" = "Zebra is the first word of this paragraph." ] ||
  fail "a triple click and Ctrl+C copied '$text', not the paragraph"
grep '^view ' "$dir/log" | tail -n 1 | grep -qx 'view 0 0 100' || fail "the clicks moved the view"
echo "ok"
