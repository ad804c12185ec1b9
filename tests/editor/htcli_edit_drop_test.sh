#!/usr/bin/env bash
# htcli edit's drag and drop from the shell: the drop mark left, in the middle and right of a word and gone after the
# drag leaves, picture files dropped left, in the middle and right (embedded, aligned, a text file skipped, one undo
# step), and, with xdotool, real drags from a second process (DRAG_PEER) under --gtk: HTML lands at the pointer and a
# picture file becomes an embedded picture.
# Usage: htcli_edit_drop_test.sh HTCLI DRAG_PEER   (needs a display)
set -euo pipefail
htcli=$1
drag_peer=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
edit() { "$htcli" edit "$@" 2>"$tmp/err" || { cat "$tmp/err" >&2; fail "htcli edit $*"; }; }

printf '<p>hello world</p>' >"$tmp/p.html"
# A red pixel as PNG, and a text file.
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x01\x03\0\0\0\x25\xdb\x56\xca\0\0\0\x03PLTE\xff\0\0\x19\xe2\x097\0\0\0\nIDAT\x08\xd7c`\0\0\0\x02\0\x01\xe2\x21\xbc3\0\0\0\0IEND\xaeB`\x82' >"$tmp/a b.png"
printf 'plain words' >"$tmp/notes.txt"

# The test canvas: 8 pixels a character from x 8; "hello" spans 8 to 48.
out=$(edit "$tmp/p.html" drag-over:9,12 drag-over:27,12 drag-over:47,12 drag-leave)
expected='mark 8 8 9 24
mark 24 8 25 24
mark 48 8 49 24
mark -'
[[ "$(head -4 <<<"$out")" == "$expected" ]] || fail "marks: $out"

# HTML lands at the drop point left, in the middle and right of the word, cleaned as pasted HTML is.
printf '<i onclick="steal()">new</i><script>alert(1)</script><img src="file:///etc/passwd">' >"$tmp/frag.html"
while IFS='|' read -r x html; do
  out=$(edit "$tmp/p.html" "drop-html:$x,12:$tmp/frag.html")
  grep -qxF "html: $html" <<<"$out" || fail "HTML dropped at $x: $out"
  grep -qx 'undo: 1 redo: 0 modified: 1' <<<"$out" || fail "HTML drop is one undo step at $x: $out"
done <<'TABLE'
9|<p><i>new</i><img/>hello world</p>\n
27|<p>he<i>new</i><img/>llo world</p>\n
47|<p>hello<i>new</i><img/>&nbsp;world</p>\n
TABLE
# "text/html" in UTF-16 by its byte-order mark; the drop undone gives the HTML before it.
printf '\xff\xfe<\0i\0>\0\xe9\0<\0/\0i\0>\0' >"$tmp/u16.html"
out=$(edit "$tmp/p.html" "drop-html:27,12:$tmp/u16.html")
grep -qx 'html: <p>he<i>é</i>llo world</p>\\n' <<<"$out" || fail "UTF-16 HTML: $out"
out=$(edit "$tmp/p.html" drag-over:27,12 "drop-html:27,12:$tmp/u16.html" undo drag-over:27,12 drag-leave)
grep -qx 'html: <p>hello world</p>\\n' <<<"$out" || fail "HTML drop undone: $out"
[[ "$(tail -5 <<<"$out" | head -1)" == "mark -" ]] || fail "no mark after leave: $out"

png='data:image/png;base64,iVBORw0KGgo'
while read -r x align; do
  out=$(edit "$tmp/p.html" "drop-files:$x,12:$tmp/a b.png|$tmp/notes.txt")
  grep -q "<img ${align:+$align }src=\"$png" <<<"$out" || fail "picture at $x: $out"
  grep -q 'undo: 1 redo: 0 modified: 1' <<<"$out" || fail "one undo step at $x: $out"
  ! grep -q "file:\|$tmp" <<<"$out" || fail "a local path in the document at $x: $out"
done <<'TABLE'
20 align="left"
200
520 align="right"
TABLE
out=$(edit "$tmp/p.html" "drop-files:200,12:$tmp/notes.txt")
grep -qx 'html: <p>hello world</p>\\n' <<<"$out" || fail "a text file inserts nothing: $out"
grep -qx 'undo: 0 redo: 0 modified: 0' <<<"$out" || fail "a text file leaves no undo step: $out"
out=$(edit "$tmp/p.html" "drop-files:200,12:$tmp/a b.png|$tmp/a b.png" undo)
grep -qx 'html: <p>hello world</p>\\n' <<<"$out" || fail "a drop undone: $out"

# Real drags from another program, dragged with xdotool while the editor's window runs its main loop.
command -v xdotool >/dev/null || { echo "xdotool is not installed: real drags skipped"; exit 0; }
# Waits until FILE has a line matching the extended regular expression (PID must keep running); prints it.
wait_line() {
  local file=$1 pattern=$2 pid=$3 line
  for _ in $(seq 300); do
    line=$(grep -E -m 1 -x "$pattern" "$file" || true)
    [ -n "$line" ] && { echo "$line"; return 0; }
    kill -0 "$pid" 2>/dev/null || fail "no line '$pattern' in $file: $(cat "$file" "$file.err" 2>/dev/null)"
    sleep 0.1
  done
  fail "no line '$pattern' in $file"
}
"$htcli" edit "$tmp/p.html" --gtk --width 300 --height 200 wait:25000 >"$tmp/log" 2>"$tmp/log.err" &
pids+=($!)
editor=$!
read -r _ cx cy cw ch <<<"$(wait_line "$tmp/log" 'ready [0-9-]+ [0-9-]+ [0-9]+ [0-9]+' "$editor")"
# DRAG-PEER-LOG X Y: a drag from the peer's window at screen X,Y to the editor's client point X,Y.
drag() {
  local sx=$1 sy=$2 tx=$((cx + $3)) ty=$((cy + $4))
  xdotool mousemove "$((sx + 30))" "$((sy + 30))" sleep 0.2 mousedown 1 sleep 0.2 \
    mousemove "$((sx + 20))" "$((sy + 30))" sleep 0.2 mousemove "$sx" "$((sy + 30))" sleep 0.2 \
    mousemove "$((tx + 60))" "$((ty + 10))" sleep 0.3 mousemove "$tx" "$ty" sleep 0.5 mouseup 1
}
px=$((cx + cw + 40)) py=$((cy + 20))
printf '<i>new</i>' >"$tmp/new.html"
ASAN_OPTIONS=detect_leaks=0 "$drag_peer" "$px" "$py" text/uri-list=/dev/null text/html="$tmp/new.html" \
  >"$tmp/peer1" 2>"$tmp/peer1.err" &
pids+=($!)
wait_line "$tmp/peer1" ready $! >/dev/null
drag "$px" "$py" 27 12
wait_line "$tmp/log" 'dropped text/html [0-9]+ 27 12' "$editor" >/dev/null
printf 'file://%s\r\n' "$(sed 's/ /%20/g' <<<"$tmp/a b.png")" >"$tmp/list"
ASAN_OPTIONS=detect_leaks=0 "$drag_peer" "$px" "$py" text/uri-list="$tmp/list" >"$tmp/peer2" 2>"$tmp/peer2.err" &
pids+=($!)
wait_line "$tmp/peer2" ready $! >/dev/null
drag "$px" "$py" 150 12
wait_line "$tmp/log" 'dropped text/uri-list [0-9]+ 150 12' "$editor" >/dev/null
wait "$editor" || fail "htcli edit --gtk: $(cat "$tmp/log.err")"
out=$(cat "$tmp/log")
grep -q '^html: <p>[a-z]*<i>new</i>[a-z ]*<img src="data:image/png;base64,iVBORw0KGgo' <<<"$out" ||
  fail "real drags: HTML at the pointer, then the picture: $out"
! grep -q "file:" <<<"$out" || fail "a local path after the real drag: $out"
