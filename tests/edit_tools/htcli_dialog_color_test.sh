#!/usr/bin/env bash
# htcli dialog color: the real colour chooser maps ("shown L T W H") and Escape cancels it; xdotool acts once the
# dialog reports itself on the screen. (A confirmed colour is checked through the dialog seam by the toolbar tests.)
# Usage: htcli_dialog_color_test.sh HTCLI   (needs a display and xdotool; skipped without xdotool)
set -euo pipefail
htcli=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v xdotool >/dev/null || exit 77
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Runs the dialog with KEY pressed once it is shown; prints the program's output.
run() {
  local colour=$1 key=$2 out=$tmp/out
  : >"$out"
  GSETTINGS_BACKEND=memory "$htcli" dialog color "$colour" >"$out" 2>&1 &
  local pid=$!
  # The dialog says where it is once mapped; the key goes to it then.
  for _ in $(seq 600); do
    grep -q '^shown ' "$out" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  grep -q '^shown [0-9-]* [0-9-]* [1-9][0-9]* [1-9][0-9]*$' "$out" || { kill "$pid" 2>/dev/null; fail "not shown: $(cat "$out")"; }
  # Without a window manager the keys go to the window under the pointer.
  local l t
  read -r _ l t _ < <(grep '^shown ' "$out")
  xdotool mousemove --sync $((l + 40)) $((t + 40))
  xdotool key --clearmodifiers "$key"
  wait "$pid"
  cat "$out"
}

out=$(run '#336699' Escape)
grep -qx 'result cancel' <<<"$out" || fail "Escape: $out"
"$htcli" dialog color nonsense >"$tmp/bad" 2>&1 && fail "a bad colour was taken"
grep -q 'expected #RRGGBB' "$tmp/bad" || fail "bad colour message: $(cat "$tmp/bad")"
echo ok
