#!/usr/bin/env bash
# htcli clip from the shell. "headless": the CF_HTML bytes need no display, and without one every clipboard
# command fails with the reason. "display": one htcli copies and holds the clipboard, others ask and read it.
# Usage: htcli_clip_test.sh HTCLI headless|display
set -euo pipefail
htcli=$1
mode=$2
dir=$(mktemp -d)
holder=
cleanup() {
  if [ -n "$holder" ]; then kill "$holder" 2>/dev/null || true; wait "$holder" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf '<b>x</b>' >"$dir/f.html"
if [ "$mode" = headless ]; then
  expected=$'Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:000115\r\nEndFragment:000125\r\nSourceURL:\r\n<!--StartFragment-->\r\n<b>x</b>\r\n<!--EndFragment-->'
  [ "$("$htcli" clip cf-html "$dir/f.html")" = "$expected" ] || fail "cf-html of an 8-byte fragment"
  "$htcli" clip cf-html - --source /a/b.html <"$dir/f.html" >"$dir/cf"
  grep -q $'^StartFragment:000128\r$' "$dir/cf" || fail "StartFragment after a 13-byte source URL"
  grep -q $'^SourceURL:%2fa%2fb.html\r$' "$dir/cf" || fail "percent-encoded source URL"
  [ "$(tail -c 18 "$dir/cf")" = "<!--EndFragment-->" ] || fail "no final NUL"
  # Every clipboard operation needs the display: copying, asking and each kind of reading.
  for command in "has" "get html" "get text" "get rtf" "get mathml" "get image $dir/img" "get bitmap $dir/bmp" \
                 "set --text x --hold 0"; do
    # shellcheck disable=SC2086
    if env -u DISPLAY "$htcli" clip $command >"$dir/out" 2>"$dir/err"; then fail "clip $command without a display"; fi
    grep -q "Cannot open clipboard: DISPLAY is not set" "$dir/err" || fail "clip $command: $(cat "$dir/err")"
    [ ! -s "$dir/out" ] || fail "clip $command wrote without a display: $(cat "$dir/out")"
  done
  if "$htcli" clip get nothing 2>/dev/null; then fail "clip get of an unknown kind"; fi
  exit 0
fi

[ -n "${DISPLAY:-}" ] || fail "no display"
mkfifo "$dir/fifo"
"$htcli" clip set --html "$dir/f.html" --text "two"$'\r\n'"lines" --source /a/b.html --hold 600 >"$dir/fifo" &
holder=$!
read -r line <"$dir/fifo"
[ "$line" = owned ] || fail "clip set printed '$line'"
"$htcli" clip has >"$dir/has"
[ "$(cat "$dir/has")" = $'html yes\ntext yes\nimage no\nrtf no\nmathml no\nemf no' ] || fail "has: $(cat "$dir/has")"
"$htcli" clip get html >"$dir/html"
cmp -s "$dir/html" <("$htcli" clip cf-html "$dir/f.html" --source /a/b.html) || fail "get html is the CF_HTML of set"
[ "$("$htcli" clip get text)" = $'two\nlines' ] || fail "get text: $("$htcli" clip get text | od -c)"
if "$htcli" clip get image "$dir/img" 2>"$dir/err"; then fail "get image without an image"; fi
grep -q "no image on the clipboard" "$dir/err" || fail "image reason"
# A picture joins a copy; one that is no picture is refused.
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR and the rest of a picture' >"$dir/pic.png"
first=$holder
mkfifo "$dir/fifo_img"
"$htcli" clip set --html "$dir/f.html" --image "$dir/pic.png" --hold 600 >"$dir/fifo_img" &
holder=$!
read -r line <"$dir/fifo_img"
wait "$first" || fail "first holder exit"
[ "$("$htcli" clip has | sed -n 3p)" = "image yes" ] || fail "has image"
"$htcli" clip get image "$dir/back.png"
cmp -s "$dir/pic.png" "$dir/back.png" || fail "get image gives the copied bytes"
if "$htcli" clip get bitmap "$dir/back.bmp" 2>/dev/null; then fail "a PNG is no bitmap"; fi
if "$htcli" clip set --text lost --image "$dir/f.html" --hold 0 2>"$dir/err"; then fail "set --image of HTML"; fi
grep -q "is no PNG, JPEG, GIF or BMP picture" "$dir/err" || fail "image refusal: $(cat "$dir/err")"
[ "$("$htcli" clip has | sed -n 3p)" = "image yes" ] || fail "a refused copy leaves the clipboard alone"
# Another owner ends the holder before its time.
first=$holder
mkfifo "$dir/fifo2"
"$htcli" clip set --text other --hold 600 >"$dir/fifo2" &
holder=$!
read -r line <"$dir/fifo2"
wait "$first" || fail "first holder exit"
[ "$("$htcli" clip get text)" = other ] || fail "the last copy wins"
# Data dies with its owner when no clipboard manager takes it over.
kill "$holder"
wait "$holder" || true
holder=
[ "$("$htcli" clip has | head -n 2)" = $'html no\ntext no' ] || fail "nothing left"
# A hold that runs out ends the copy, and its data with it.
[ "$("$htcli" clip set --text brief --hold 0)" = owned ] || fail "set --hold 0"
[ "$("$htcli" clip has | sed -n 2p)" = "text no" ] || fail "data of a copy whose hold ran out"
