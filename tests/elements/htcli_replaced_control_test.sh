#!/usr/bin/env bash
# htcli replaced on control elements (tests/data/controls/progress.html): without a host no control is made; with
# --gtk the registered progress bar is 300 px wide over the content box, 20 px high from its CSS height, never
# renamed by "name"; "set" and "get" go through the property table and the written HTML carries the new position.
# Usage: htcli_replaced_control_test.sh HTCLI DATA_DIR [display]
set -euo pipefail
htcli=$1
data=$2
mode=${3:-headless}
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$mode" != display ]; then
  out=$("$htcli" replaced "$data/progress.html")
  grep -qx 'control#bar control=- cname="" x=0 y=0 cw=0 ch=0 visible=0' <<<"$out" || fail "no host: $out"
  echo ok
  exit 0
fi
out=$("$htcli" replaced "$data/progress.html" --gtk set:bar:Position:50 get:bar:position get:bar:align \
  set:bar:align:al-client get:bar:align)
grep -qx 'prop bar position 50' <<<"$out" || fail "set and get position: $out"
grep -qx 'prop bar align alNone' <<<"$out" || fail "middle ignored: $out"
grep -qx 'prop bar align alClient' <<<"$out" || fail "al-client: $out"
grep -Eqx 'control#bar control=TProgressBar cname="" x=[0-9]+ y=[0-9]+ cw=300 ch=20 visible=1' <<<"$out" ||
  fail "progress bar row: $out"
grep -qx 'control#none control=- cname="" x=0 y=0 cw=0 ch=0 visible=0' <<<"$out" || fail "unregistered: $out"
grep -q 'position="50"' <<<"$out" || fail "position written back: $out"
grep -q 'name="Evil"' <<<"$out" || fail "name attribute kept: $out"
if "$htcli" replaced "$data/progress.html" --gtk get:bar 2>/dev/null; then fail "get without a property"; fi
if "$htcli" replaced "$data/progress.html" --gtk get:bar:nope 2>/dev/null; then fail "unknown property"; fi
echo ok
