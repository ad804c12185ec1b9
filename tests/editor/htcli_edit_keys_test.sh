#!/usr/bin/env bash
# htcli edit's keys from the shell: key chords and texts through the platform's translation (selection with Shift,
# formatting, zoom and its floor, Enter and Shift+Enter, Tab left to the window or moving across cells, the writing
# direction and its undo, a read-only editor), and with --gtk the same strokes as key events on the window's queue.
# Usage: htcli_edit_keys_test.sh HTCLI   (needs a display)
set -euo pipefail
htcli=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '<p>abcdefgh</p>' >"$tmp/a.html"
printf '<table><tr><td>a1</td><td>b1</td></tr></table><p>after</p>' >"$tmp/t.html"

# Shift+Right three times selects three characters; Right drops the selection.
out=$("$htcli" edit "$tmp/a.html" abs:3 key:shift+Right key:shift+Right key:shift+Right)
grep -qx 'sel: 4 7' <<<"$out" || fail "shift selection: $out"
out=$("$htcli" edit "$tmp/a.html" abs:3 key:shift+Right key:Right)
grep -qx 'sel: -' <<<"$out" || fail "Right drops the selection: $out"
grep -qx 'caret: 5 #text 6' <<<"$out" || fail "Right after the selection: $out"

# Ctrl+B on the word at the caret; Ctrl+Z gives it back.
out=$("$htcli" edit "$tmp/a.html" abs:3 key:ctrl+b)
grep -qx 'html: <p><b>abcdefgh</b></p>\\n' <<<"$out" || fail "ctrl+b: $out"
out=$("$htcli" edit "$tmp/a.html" abs:3 key:ctrl+b key:ctrl+z)
grep -qx 'html: <p>abcdefgh</p>\\n' <<<"$out" || fail "ctrl+z: $out"

# Zoom: never below 10 %, Ctrl+0 back to 100 %.
out=$("$htcli" edit "$tmp/a.html" scale:20 key:ctrl+KP_Subtract scale? key:ctrl+KP_Subtract scale? key:ctrl+KP_Add \
  scale? key:ctrl+0 scale?)
[ "$(grep '^scale ' <<<"$out" | tr '\n' ' ')" = 'scale 10 scale 10 scale 20 scale 100 ' ] || fail "zoom: $out"

# Enter splits the paragraph, Shift+Enter breaks the line; eoEnterSoftBreak swaps them; Ctrl+Enter does nothing.
out=$("$htcli" edit "$tmp/a.html" abs:2 key:Return)
grep -qx 'html: <p>ab</p><p>cdefgh</p>\\n' <<<"$out" || fail "Enter: $out"
out=$("$htcli" edit "$tmp/a.html" abs:2 key:shift+Return)
grep -q '^html: <p>ab<br/>cdefgh</p>' <<<"$out" || fail "Shift+Enter: $out"
out=$("$htcli" edit "$tmp/a.html" opt:+eoEnterSoftBreak abs:2 key:Return)
grep -q '^html: <p>ab<br/>cdefgh</p>' <<<"$out" || fail "soft Enter: $out"
out=$("$htcli" edit "$tmp/a.html" abs:2 key:ctrl+Return)
grep -qx 'undo: 0 redo: 0 modified: 0' <<<"$out" || fail "Ctrl+Enter: $out"

# Tab: the window's while WantTabs is off; with it, cell to cell and out of the table.
out=$("$htcli" edit "$tmp/t.html" abs:1 key:Tab)
grep -qx 'passed Tab' <<<"$out" || fail "Tab passed on: $out"
out=$("$htcli" edit "$tmp/t.html" --set WantTabs=true abs:1 key:Tab caret? key:Tab)
grep -qx 'caret: [0-9]* #text [0-9]*' <<<"$out" || fail "Tab in cells: $out"
c1=$("$htcli" edit "$tmp/t.html" --set WantTabs=true abs:1 key:Tab | sed -n 's/^caret: \([0-9]*\) .*/\1/p')
c2=$("$htcli" edit "$tmp/t.html" --set WantTabs=true abs:1 key:Tab key:Tab | sed -n 's/^caret: \([0-9]*\) .*/\1/p')
[ "$c1" -gt 1 ] && [ "$c2" -gt "$c1" ] || fail "Tab moves on: $c1 $c2"

# Ctrl with the right Shift: right to left, one undo step that gives the paragraph back.
out=$("$htcli" edit "$tmp/a.html" abs:2 key:ctrl+Shift_R)
grep -qx 'html: <p style="direction:rtl;">abcdefgh</p>\\n' <<<"$out" || fail "direction: $out"
grep -qx 'undo: 1 redo: 0 modified: 1' <<<"$out" || fail "direction undo step: $out"
out=$("$htcli" edit "$tmp/a.html" abs:2 key:ctrl+Shift_R key:ctrl+z)
grep -qx 'html: <p>abcdefgh</p>\\n' <<<"$out" || fail "direction undone: $out"

# Read-only: navigation and selection act, editing keys do nothing.
out=$("$htcli" edit "$tmp/a.html" set:ReadOnly=true abs:2 key:ctrl+b key:Delete key:BackSpace key:Return \
  key:ctrl+Shift_L key:shift+End)
grep -qx 'html: <p>abcdefgh</p>\\n' <<<"$out" || fail "read-only html: $out"
grep -qx 'sel: 3 9' <<<"$out" || fail "read-only selection: $out"
grep -qx 'undo: 0 redo: 0 modified: 0' <<<"$out" || fail "read-only unchanged: $out"

# Typed strokes give the text once; Ctrl+Alt+C a copyright sign, Shift with the numeric-pad minus an en dash alone.
out=$("$htcli" edit "$tmp/a.html" abs:3 keys:xy key:ctrl+alt+c key:shift+KP_Subtract)
grep -qx 'html: <p>abcxy©–defgh</p>\\n' <<<"$out" || fail "typed keys: $out"

# Tab takes a proposed word: its rest and a space are typed (keys types through the key map as the keyboard does).
printf 'the quick brown fox. the quick brown dog.\n' >"$tmp/words.txt"
out=$("$htcli" edit "$tmp/a.html" --learn "$tmp/words.txt" --set WantTabs=true abs:8 'keys: the qu' predicted? key:Tab)
grep -qx 'predicted quick ick' <<<"$out" || fail "proposal from keys: $out"
grep -qx 'html: <p>abcdefgh the quick&nbsp;</p>\\n' <<<"$out" || fail "Tab accepts: $out"

# Bad chords are errors, and the next command runs.
out=$("$htcli" edit "$tmp/a.html" key:hyper+a key:NoSuchKey scale?)
[ "$(grep -c '^error: ' <<<"$out")" = 2 ] && grep -qx 'scale 100' <<<"$out" || fail "bad chords: $out"

# With --gtk the strokes go through GTK: Ctrl+B, then Enter, reach the focused editor.
out=$("$htcli" edit --gtk "$tmp/a.html" focus abs:3 key:ctrl+b key:End key:Return)
grep -q '^html: <p><b>abcdefgh</b></p><p' <<<"$out" || fail "--gtk keys: $out"
# Through GTK typed keys pass the input method and the key map: each character once.
out=$("$htcli" edit --gtk "$tmp/a.html" focus abs:3 keys:xyz)
grep -qx 'html: <p>abcxyzdefgh</p>\\n' <<<"$out" || fail "--gtk typed keys: $out"
echo ok
