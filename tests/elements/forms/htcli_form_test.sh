#!/usr/bin/env bash
# htcli form on the hand-made fixtures of tests/data/forms, without a host: radio groups across the document (also
# under a name holding a quote and a bracket) with their change events, a check box toggled by a click, values set
# and inputs disabled, and the rows printed for every input.
# With "display" as third argument: the same file with --gtk in the viewer control on the display, where the text
# inputs get their controls.
# Usage: htcli_form_test.sh HTCLI DATA_DIR [display]
set -euo pipefail
htcli=$1
data=$2
mode=${3:-headless}
fail() { echo "FAIL: $*" >&2; exit 1; }
# The change events and the rows (the pointer's other events are htcli mouse's business).
run() { "$htcli" form "$@" | grep -E '^(event change |input)' || true; }

out=$(run "$data/inputs.html" click:r3 click:agree click:q2 value:name:Bob disable:mail)
diff <(echo "$out") "$data/inputs-clicks.expected" >&2 || fail "clicks, value and disable"

if [ "$mode" = display ]; then
  out=$("$htcli" form "$data/inputs.html" --gtk type:name:Bob click:r2 | grep -E '^(event change |input)' || true)
  for kind in name:edit mail:edit pw:edit count:number day:datetime at:datetime agree:- go:-; do
    grep -q "^input#${kind%%:*} .* control=${kind#*:}" <<<"$out" || fail "control of ${kind%%:*}: $out"
  done
  grep -q '^input#name .* value="Bob" .* visible=1' <<<"$out" || fail "typed value: $out"
  grep -qx 'event change input#r2' <<<"$out" || fail "radio change under --gtk: $out"
  # Where the controls are real widgets (taller than a pixel), typing fires "change".
  if ! grep -Eq '^input#name .* ch=[01] ' <<<"$out"; then
    grep -qx 'event change input#name' <<<"$out" || fail "typing fires change: $out"
  fi
  echo ok
  exit 0
fi

# Nothing done: the rows as parsed; the required input is invalid while it is empty.
out=$(run "$data/inputs.html")
grep -qx 'input#name type=text checked=0 disabled=0 valid=0 value="" display="" w=150 h=20' <<<"$out" ||
  fail "required and empty: $out"
grep -qx 'input#r1 type=radio checked=1 disabled=0 valid=0 value="false" display="false" w=14 h=14' <<<"$out" &&
  fail "a checked radio answers true: $out"
grep -qx 'input#r1 type=radio checked=1 disabled=0 valid=0 value="true" display="true" w=14 h=14' <<<"$out" ||
  fail "checked radio: $out"

# A click on a radio that is on changes nothing in the group; a click on a disabled button toggles nothing.
out=$(run "$data/inputs.html" click:r1 click:off)
[ "$(echo "$out" | grep -c '^event change ')" = 1 ] || fail "radio already on: $out"
grep -qx 'event change input#r1' <<<"$out" || fail "radio already on fires its own change: $out"

# Typing needs the window's controls; a missing element is an error.
if "$htcli" form "$data/inputs.html" type:name:x 2>/dev/null; then fail "type without --gtk"; fi
if "$htcli" form "$data/inputs.html" click:nothing 2>/dev/null; then fail "unknown id"; fi
if "$htcli" form "$data/inputs.html" frobnicate:r1 2>/dev/null; then fail "unknown operation"; fi
echo ok
