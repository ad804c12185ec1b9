#!/bin/bash
# An element hint end to end on the display: the pointer over an element with a "floathint" in htviewer maps a popup
# at the pointer within a second, the popup is override-redirect and does not take the focus, and it is unmapped
# within one and a half seconds of the pointer leaving its margin.
# usage: htviewer_floathint_test.sh HTVIEWER
set -u
viewer=$1
work=$(mktemp -d)
trap 'kill $pid 2>/dev/null; rm -rf "$work"' EXIT
cat > "$work/hint.html" <<'HTML'
<body style="margin:0"><div style="width:200px;height:100px" floathint="<b>hint</b> text">x</div></body>
HTML
fail() { echo "FAIL: $*"; exit 1; }
xdotool mousemove 700 500
"$viewer" "$work/hint.html" --size 400x300 --log > "$work/log" 2>&1 &
pid=$!
for _ in $(seq 50); do grep -q '^ready' "$work/log" && break; sleep 0.1; done
grep -q '^ready' "$work/log" || fail "htviewer did not show"
main=
for _ in $(seq 50); do main=$(xdotool search --onlyvisible --pid $pid --name htviewer 2>/dev/null | head -1); [ -n "$main" ] && break; sleep 0.1; done
[ -n "$main" ] || fail "no htviewer window"
# The popups of the process other than the main window, mapped ones only.
popups() {
  for w in $(xwininfo -root -children | grep '"htviewer"' | awk '{print $1}'); do
    [ "$((w))" = "$((main))" ] && continue
    xwininfo -id "$w" | grep -q 'Map State: IsViewable' && xwininfo -id "$w" | grep -q 'Override Redirect State: yes' &&
      echo "$w"
  done
}
# Without a window manager nobody gives the main window the focus: the test does.
xdotool windowfocus --sync "$main" 2>/dev/null
focus_before=$(xdotool getwindowfocus 2>/dev/null)
[ "$((focus_before))" = "$((main))" ] || fail "the main window did not take the focus"
xdotool mousemove 40 30
popup=
for _ in $(seq 10); do popup=$(popups | head -1); [ -n "$popup" ] && break; sleep 0.1; done
[ -n "$popup" ] || fail "no popup within a second of hovering"
x=$(xwininfo -id "$popup" | awk '/Absolute upper-left X/ {print $4}')
y=$(xwininfo -id "$popup" | awk '/Absolute upper-left Y/ {print $4}')
[ "$x" = 40 ] && [ "$y" = 30 ] || fail "popup at $x,$y, not at the pointer (40,30)"
focus_after=$(xdotool getwindowfocus 2>/dev/null)
[ "$((focus_after))" != "$((popup))" ] || fail "the popup took the focus"
[ "$focus_after" = "$focus_before" ] || fail "the focus moved from $focus_before to $focus_after"
xdotool mousemove 1200 1000
gone=
for _ in $(seq 15); do [ -z "$(popups)" ] && { gone=1; break; }; sleep 0.1; done
[ -n "$gone" ] || fail "the popup still shows 1.5 s after the pointer left"
echo "ok"
