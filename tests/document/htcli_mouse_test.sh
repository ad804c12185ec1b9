#!/usr/bin/env bash
# htcli mouse from the shell on hand-made fixtures: a link's click ends the click there, the selection drawn with
# the left button (below the content it reaches the end of the last node), cursors (a negative coordinate gives the
# platform default), nested drag-over chains and the one "resizeend" of a resize.
# Usage: htcli_mouse_test.sh HTCLI DATA_DIR
set -euo pipefail
htcli=$1
data=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
# The output without the "mousemove" lines, which every move queues up the whole chain.
run() { "$htcli" mouse "$@" | grep -v '^event mousemove ' || true; }

out=$(run "$data/mouse-link.html" move 130,5 down 130,5 up 130,5)
expected='event mouseover a#link
event mouseover p#para
event mouseover div#box
event mouseover #document
event mousedown a#link
event mousedown p#para
event mousedown div#box
event mousedown #document
event mouseup a#link
event click a#link
run a#link click "link()"
click a#link
hover a#link
cursor -21
selection - 0 - 0'
[ "$out" = "$expected" ] || fail "link click: $out"

# The paragraph's own text: its click runs and bubbles.
out=$(run "$data/mouse-link.html" down 2,5 up 2,5)
grep -qx 'run p#para click "para()"' <<<"$out" || fail "paragraph click: $out"
[ "$(echo "$out" | grep -c '^click ')" = 3 ] || fail "paragraph click bubbles to the document: $out"

out=$(run "$data/mouse-select.html" --select down 2,5 move 40,25,l)
[ "$(echo "$out" | tail -3)" = 'hover p#second
cursor -21
selection p#first>#text 1 p#second>#text 6' ] || fail "selection by dragging: $out"
out=$(run "$data/mouse-select.html" --select down 2,5 move 300,590,l up 300,590)
[ "$(echo "$out" | tail -1)" = 'selection p#first>#text 1 p#third>#text 15' ] || fail "selection past the end: $out"
# A backward drag prints its ends in the order the user made them: where the button went down first.
out=$(run "$data/mouse-select.html" --select down 40,25 move 2,5,l)
[ "$(echo "$out" | tail -1)" = 'selection p#second>#text 6 p#first>#text 1' ] || fail "backward drag: $out"
# Without --select the button draws nothing.
out=$(run "$data/mouse-select.html" down 2,5 move 40,25,l)
[ "$(echo "$out" | tail -1)" = 'selection - 0 - 0' ] || fail "selection off: $out"
out=$(run "$data/mouse-select.html" move 4,30 move -4,30)
[ "$(echo "$out" | tail -3)" = 'hover -
cursor 0
selection - 0 - 0' ] || fail "negative coordinate: $out"

out=$(run "$data/mouse-drag.html" move 5,125 down 5,125 move 5,20,l move 5,22,l move 5,80,l up 5,80)
expected='event mouseover div#drag
event mouseover #document
event mousedown div#drag
event mousedown #document
event dragstart div#drag
event dragenter div#inner
event dragenter div#outer
event dragenter #document
event dragenter div#other
event dragenter #document
event dragleave div#inner
event dragleave div#outer
event dragleave #document
event drop div#other
event drop #document
event dragend div#drag'
[ "$(echo "$out" | head -16)" = "$expected" ] || fail "drag-over chains: $out"
grep -qx 'event dragleave div#other' <<<"$(sed -n 17,18p <<<"$out")" || fail "drop leaves: $out"

out=$(run "$data/mouse-drag.html" move 99,189 down 99,189 move 139,219,l move 149,209,l up 149,209)
[ "$(echo "$out" | grep -c '^event resizeend div#sized$')" = 1 ] || fail "resizeend once: $out"
grep -qx 'run div#sized resizeend "done()"' <<<"$out" || fail "resizeend script: $out"

if "$htcli" mouse "$data/mouse-link.html" jump 1,2 >/dev/null 2>&1; then fail "unknown step"; fi
if "$htcli" mouse "$data/mouse-link.html" down 1 >/dev/null 2>&1; then fail "point without y"; fi
if "$htcli" mouse "$data/mouse-link.html" down 1,2,q >/dev/null 2>&1; then fail "unknown modifier"; fi
exit 0
