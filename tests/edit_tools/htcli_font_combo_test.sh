#!/usr/bin/env bash
# htcli edit and the font combo: its items, the caret's family selected, a hovered family previewed in the document
# and the hint, closing without a choice giving the document back, a pick applied as one undo step.
# Usage: htcli_font_combo_test.sh HTCLI   (needs a display)
set -euo pipefail
htcli=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '<p><span style="font-family: Verdana">one</span> two</p>' >"$tmp/a.html"

# The favourites first, the line after them, the caret's family selected as the favourite.
out=$("$htcli" edit "$tmp/a.html" focus abs:1 combo:font 'combo?' 'combo:items?')
grep -qx 'combo enabled=1 index=6 text="!Verdana"' <<<"$out" || fail "caret's family: $out"
grep -qx 'citem 0 "!Arial"' <<<"$out" || fail "first favourite: $out"
grep -qx 'citem 7 "!Z"' <<<"$out" || fail "line: $out"
grep -qx 'citem 8 "[^!].*"' <<<"$out" || fail "installed after the line: $out"
dejavu=$(sed -n 's/^citem \([0-9]*\) "DejaVu Sans"$/\1/p' <<<"$out")
[ -n "$dejavu" ] || fail "DejaVu Sans listed: $out"

# A hover shows the family in the document and the hint, without an undo step.
out=$("$htcli" edit "$tmp/a.html" focus select-all combo:font combo:drop "combo:hover:$dejavu" 'combo:hint?')
grep -q "^hint: <p [^>]*>DejaVu Sans</p>.*font-family: 'DejaVu Sans'\">one two</span>\$" <<<"$out" || fail "hint: $out"
grep -q "^html: .*font-family:'DejaVu Sans';" <<<"$out" || fail "preview: $out"
grep -q '^undo: 0 redo: 0 ' <<<"$out" || fail "no step for a preview: $out"

# Closed without a choice: the document as it was.
out=$("$htcli" edit "$tmp/a.html" focus select-all combo:font combo:drop "combo:hover:$dejavu" combo:close)
grep -qx 'html: <p><span style="font-family: Verdana">one</span> two</p>\\n' <<<"$out" || fail "given back: $out"
grep -qx 'undo: 0 redo: 0 modified: 0' <<<"$out" || fail "nothing recorded: $out"

# A pick after hovering another family: the pick stays, as one undo step.
out=$("$htcli" edit "$tmp/a.html" focus select-all combo:font combo:drop 'combo:hover:0' "combo:pick:$dejavu" 'combo?')
grep -qx "combo enabled=1 index=$dejavu text=\"DejaVu Sans\"" <<<"$out" || fail "picked: $out"
grep -q "^html: .*font-family:'DejaVu Sans';" <<<"$out" || fail "pick applied: $out"
if grep -q 'Arial' <<<"$(grep '^html: ' <<<"$out")"; then fail "hover outlived the pick: $out"; fi
grep -qx 'undo: 1 redo: 0 modified: 1' <<<"$out" || fail "one step: $out"
echo ok
