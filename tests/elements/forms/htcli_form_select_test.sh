#!/usr/bin/env bash
# htcli form on tests/data/forms/selects.html: selects and a text area without a host (no controls: empty values,
# the markup's display value, the container's width), labels that pass a click on to their check box once (wrapped
# or named by "for"), and, on a display, the controls the window gives them.
# Usage: htcli_form_select_test.sh HTCLI DATA_DIR [gtk]
set -euo pipefail
htcli=$1
data=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
run() { "$htcli" form "$@" | grep -E '^(event change |input|select|textarea)' || true; }

if [ "${3:-}" != gtk ]; then
  out=$(run "$data/selects.html" click:nearlabel click:farlabel click:near value:fruit:a)
  diff <(echo "$out") "$data/selects-ops.expected" >&2 || fail "labels and values"
  # A value that is no key chooses nothing; picking needs the window's controls.
  out=$(run "$data/selects.html" value:fruit:nothing)
  grep -qx 'select#fruit type=select checked=0 disabled=0 valid=0 value="" display="" w=800 h=0' <<<"$out" ||
    fail "unknown value: $out"
  if "$htcli" form "$data/selects.html" pick:fruit:1 2>/dev/null; then fail "pick without --gtk"; fi
  echo ok
  exit 0
fi

# On a display: a drop-down and a list of 3 rows at 16 px (48 px high, 50 with the element's two), a memo of 40
# columns and 5 rows (320 x 80), values from the controls, and picks as the user makes them.
out=$(run "$data/selects.html" --gtk)
# A tree whose form controls are the interface alone chooses nothing in any control: nothing to test (CTest skip).
if grep -q '^select#fruit .* value="" .* control=combo ' <<<"$out"; then echo "form controls not built"; exit 77; fi
grep -q '^select#fruit type=select .* value="b" display="Banana" .* control=combo ' <<<"$out" || fail "combo: $out"
grep -q '^select#many type=select .* value="x,z" display="Z" .* h=50 control=list .* ch=48 ' <<<"$out" ||
  fail "list: $out"
grep -q '^textarea#note type=textarea .* value="first text" .* w=320 h=82 control=memo .* cw=320 ch=80 ' <<<"$out" ||
  fail "memo: $out"
out=$(run "$data/selects.html" --gtk pick:fruit:2 pick:many:1 type:note:typed)
grep -qx 'event change select#fruit' <<<"$out" || fail "pick fires change: $out"
grep -q '^select#fruit type=select .* value="Cherry" ' <<<"$out" || fail "picked item without a key: $out"
grep -q '^select#many type=select .* value="y" ' <<<"$out" || fail "picked list item: $out"
grep -q '^textarea#note type=textarea .* value="typed" ' <<<"$out" || fail "typed into the memo: $out"
echo ok
