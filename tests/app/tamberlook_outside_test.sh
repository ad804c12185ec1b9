#!/usr/bin/env bash
# The chat program driven from outside as a person would, on the display of the environment (the test script's
# Xvfb): xdotool moves the pointer, clicks and types (never with --window: under Xvfb keys then go nowhere), and the
# program's dump hooks (TAMBERLOOK_DUMP_DIR, SIGUSR1) report what it shows.
#   tamberlook_outside_test.sh TAMBERLOOK
set -euo pipefail
program=$1
command -v xdotool >/dev/null || { echo "SKIP: xdotool is not installed"; exit 77; }
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no display"; exit 1; }
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$work/dump/layout.txt" ] && cat "$work/dump/layout.txt"; exit 1; }

export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data TAMBERLOOK_DUMP_DIR=$work/dump
mkdir -p "$XDG_CONFIG_HOME/tamberlook" "$TAMBERLOOK_DUMP_DIR"
cat >"$XDG_CONFIG_HOME/tamberlook/settings.ini" <<'INI'
[chat]
sender_a = Outside Sender
sender_b = Second Person
image_url = http://127.0.0.1:9/x.gif
INI
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=0}
"$program" 2>"$work/stderr" &
pid=$!

# Asks for a dump and waits for its "dumped" line (the program answers on its next main loop turn).
dumps=0
dump() {
  dumps=$((dumps + 1))
  kill -USR1 "$pid"
  for _ in $(seq 1 200); do
    [ "$(grep -c '^dumped$' "$work/stderr" || true)" -ge "$dumps" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$work/stderr")"
    sleep 0.05
  done
  fail "no dump"
}
# Waits until the condition (a command) holds, dumping before each look; at most about ten seconds.
until_dump() {
  for _ in $(seq 1 50); do
    dump
    if "$@"; then return 0; fi
    sleep 0.2
  done
  return 1
}
field() { awk -v k="$1" -v n="$2" '$1 == "control" && $2 == k { print $(n + 2) }' "$work/dump/layout.txt"; }
click_control() {  # NAME: a click in the middle of a form control
  local x y w h
  x=$(field "$1" 1); y=$(field "$1" 2); w=$(field "$1" 3); h=$(field "$1" 4)
  xdotool mousemove $((wx + x + w / 2)) $((wy + y + h / 2)) click 1
}

window=$(xdotool search --sync --onlyvisible --name "^Tamberlook Application$" | head -1)
[ -n "$window" ] || fail "the window did not open"
eval "$(xdotool getwindowgeometry --shell "$window")"
wx=$X wy=$Y
[ "$WIDTH" = 976 ] && [ "$HEIGHT" = 737 ] || fail "the window is ${WIDTH}x$HEIGHT, not 976x737"
has_balloons() { [ "$(grep -o 'class="bubble"' "$work/dump/viewer.html" | wc -l)" = 4 ]; }
until_dump has_balloons || fail "the sample conversation is not shown"
grep -q "Outside Sender:" "$work/dump/viewer.html" || fail "the senders do not come from the settings"
[ -f "$XDG_DATA_HOME/tamberlook/predict.dat" ] || fail "predict.dat was not placed in the data folder"
echo "ok: the window opens at 976x737 with the sample conversation; settings and predict.dat from the XDG folders"

# Typing and Send: the typed keys reach the editor once each, and Send adds a balloon with the address as a link.
click_control HtmlEditor1
xdotool type --delay 20 "see www.example.com"
typed() { grep -q "see www.example.com" "$work/dump/editor.html"; }
until_dump typed || fail "the typed text did not reach the editor: $(cat "$work/dump/editor.html")"
[ "$(grep -o "example" "$work/dump/editor.html" | wc -l)" = 1 ] || fail "the text was typed twice: $(cat "$work/dump/editor.html")"
click_control SendButton
sent() { grep -q '<a href="http://www.example.com">' "$work/dump/viewer.html"; }
until_dump sent || fail "the sent message has no link"
echo "ok: typing and Send add a balloon with the address as a link"

# Add File, then Download: a progress bar 300 pixels wide that becomes "Downloaded".
click_control SendFileBtn
# The view scrolls smoothly to its end: the link is clicked once it stays in place between two looks.
last_link=
link_settled() {
  local now
  now=$(grep '^link SampleFile.txt ' "$work/dump/layout.txt" | tail -1 || true)
  [ -n "$now" ] && [ "$now" = "$last_link" ] && return 0
  last_link=$now
  return 1
}
until_dump link_settled || fail "the file entry has no Download link"
read -r _ _ lx ly lw lh < <(grep '^link SampleFile.txt ' "$work/dump/layout.txt" | tail -1)
xdotool mousemove $((wx + lx + lw / 2)) $((wy + ly + lh / 2)) click 1
has_bar() { grep -q '^embedded TProgressBar [0-9-]* [0-9-]* 300 [0-9]* 1$' "$work/dump/layout.txt"; }
until_dump has_bar || fail "no progress bar 300 pixels wide"
downloaded() { grep -q '<span>Downloaded</span>' "$work/dump/viewer.html"; }
until_dump downloaded || fail "the download did not end"
echo "ok: Add File then Download shows a 300 px progress bar that becomes Downloaded"

# The smiley button opens the picker 255 pixels above itself.
click_control SmileMenuBtn
has_popup() { grep -q '^popup ' "$work/dump/layout.txt"; }
until_dump has_popup || fail "the smiley picker did not open"
read -r _ px py _ _ < <(grep '^popup ' "$work/dump/layout.txt")
by=$(field SmileMenuBtn 2)
[ "$py" = $((wy + by - 255)) ] || fail "the picker is at y $py, not 255 above the button ($((wy + by)))"
echo "ok: the smiley picker opens 255 px above its button"

kill -TERM "$pid"
wait "$pid" || fail "the program ended with $?"
pid=
[ "$(grep -c '^dumped$' "$work/stderr")" -gt "$dumps" ] || fail "no dump at the end"
echo "ok: the program ends on SIGTERM with its last dump"
