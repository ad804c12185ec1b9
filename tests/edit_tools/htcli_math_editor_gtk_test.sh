#!/usr/bin/env bash
# The equation editor in a real window (htcli edit --gtk) driven by another program through the display server: a
# double click on a formula opens the band at its place, typed keys change the formula, and a click in the document
# writes it back as one undo step. Exits 77 (skipped) without xdotool.
# Usage: htcli_math_editor_gtk_test.sh HTCLI   (needs a display)
set -euo pipefail
htcli=$1
command -v xdotool >/dev/null || { echo "xdotool is not installed: skipped"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
editor=
cleanup() {
  [ -n "$editor" ] && { kill "$editor" 2>/dev/null || true; wait "$editor" 2>/dev/null || true; }
  rm -rf "$tmp"
}
trap cleanup EXIT

# Waits until the log has a line matching the extended regular expression while the editor runs; prints it.
wait_line() {
  local pattern=$1 line
  for _ in $(seq 300); do
    line=$(grep -E -m 1 -x "$pattern" "$tmp/log" || true)
    [ -n "$line" ] && { echo "$line"; return 0; }
    kill -0 "$editor" 2>/dev/null || fail "no line '$pattern': $(cat "$tmp/log" "$tmp/log.err")"
    sleep 0.1
  done
  fail "no line '$pattern': $(cat "$tmp/log")"
}

# The formula's box spans 100 to 140 pixels down: the band's top is its bottom less 80.
printf '<style>body{margin:0;padding:0}</style><div style="height:100px"></div><p style="margin:0"><math id="m1" style="height:40px;vertical-align:top"><mi>x</mi></math></p><p>after</p>' >"$tmp/f.html"
# "focus" waits until the window is active: without a window manager it then has the keyboard.
"$htcli" edit "$tmp/f.html" --gtk --width 600 --height 400 focus math:watch:60000 >"$tmp/log" 2>"$tmp/log.err" &
editor=$!
read -r _ cx cy _ _ <<<"$(wait_line 'ready [0-9-]+ [0-9-]+ [0-9]+ [0-9]+')"
wait_line 'mathedit open=0' >/dev/null

xdotool mousemove "$((cx + 5))" "$((cy + 120))" click --repeat 2 --delay 80 1
wait_line 'mathedit open=1 bounds=0,60,600,160 canedit=1 .* caret=r\.0:1 .*' >/dev/null
# Real key events: two letters and the en dash's chord, typed before the x at the caret.
xdotool type ab
xdotool key ctrl+minus
wait_line 'mathedit open=1 .* undo=3 redo=0 .*xml="<math id=\\"m1\\"[^>]*><mi>ab–x</mi></math>"' >/dev/null
# A press in the document below the band ends it.
xdotool mousemove "$((cx + 300))" "$((cy + 300))" click 1
wait "$editor" || fail "htcli edit --gtk: $(cat "$tmp/log.err")"
editor=
out=$(cat "$tmp/log")
[ "$(grep -c '^mathedit open=0$' <<<"$out")" = 2 ] || fail "the click in the document ends it: $out"
grep -q '^html: .*<math id="m1"[^>]*><mi>ab–x</mi></math>' <<<"$out" || fail "written back: $out"
grep -qx 'undo: 1 redo: 0 modified: 1' <<<"$out" || fail "one undo step: $out"
