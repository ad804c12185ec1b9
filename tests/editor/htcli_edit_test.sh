#!/usr/bin/env bash
# htcli edit from the shell: the stored options and dialog code, the final state lines without a caret, the caret at
# the document start once focused and at an absolute position, the drawn caret zoomed and hidden on blur, Modified
# and the events, a reload, commands that fail, undo and redo of a stand-in command, caret
# moves with and without Shift, clicks, double clicks and drags, formatting of the selection and the typing style, the
# format painter, the footnote box answered from the command line, and the back-end canvas with its "ready" line and screenshot.
# Usage: htcli_edit_test.sh HTCLI   (needs a display)
set -euo pipefail
htcli=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '<p id=a>hello</p><p>world</p>' >"$tmp/a.html"

out=$("$htcli" edit "$tmp/a.html" opts? dlgcode? caret? events?)
expected='opts 13061
dlgcode 133
caret 0 0 16 0
sys -
events change=0 afterload=1 caretmoved=0 afteraction=0
html: <p id="a">hello</p><p>world</p>\n
caret: -1 - 0
sel: -
undo: 0 redo: 0 modified: 0'
[ "$out" = "$expected" ] || fail "untouched editor: $out"

out=$("$htcli" edit "$tmp/a.html" --set WantTabs=true dlgcode? set:WantReturns=false dlgcode?)
grep -qx 'dlgcode 135' <<<"$out" || fail "WantTabs: $out"
grep -qx 'dlgcode 131' <<<"$out" || fail "WantReturns off: $out"

# Focused: the caret at the document start, drawn 1 px wide and as high as the caret, one pixel left of it.
out=$("$htcli" edit "$tmp/a.html" focus caret? abs:3 events?)
grep -qx 'caret 8 8 \([0-9]*\) 8' <<<"$out" || fail "caret at the start: $out"
h=$(sed -n 's/^caret 8 8 \([0-9]*\) 8$/\1/p' <<<"$out")
grep -qx "sys 7 8 1 $h 1" <<<"$out" || fail "drawn caret: $out"
grep -qx 'caret: 3 #text 4' <<<"$out" || fail "absolute position 3: $out"
grep -q '^events change=0 afterload=1 caretmoved=[1-9]' <<<"$out" || fail "caret moves told: $out"

# A zoom doubles the drawn caret, not the caret's own height; losing the focus hides it.
out=$("$htcli" edit "$tmp/a.html" focus scale:200 caret? blur caret?)
grep -qx "caret 8 8 $h 8" <<<"$out" || fail "zoomed caret in document units: $out"
grep -qx "sys 14 16 1 $((2 * h)) 1" <<<"$out" || fail "zoomed drawn caret: $out"
grep -qx "sys 14 16 1 $((2 * h)) 0" <<<"$out" || fail "blurred caret: $out"

# Scrolling by 50 device pixels at 200 %: the caret's point moves 25 document units, the drawn caret 50 pixels.
for i in $(seq 1 60); do printf '<p>line %s</p>' "$i"; done >"$tmp/tall.html"
out=$("$htcli" edit "$tmp/tall.html" focus scale:200 caret? scroll:0,50 caret?)
y0=$(grep '^caret ' <<<"$out" | sed -n '1s/^caret [0-9-]* \([0-9-]*\) .*/\1/p')
y1=$(grep '^caret ' <<<"$out" | sed -n '2s/^caret [0-9-]* \([0-9-]*\) .*/\1/p')
s0=$(grep '^sys ' <<<"$out" | sed -n '1s/^sys [0-9-]* \([0-9-]*\) .*/\1/p')
s1=$(grep '^sys ' <<<"$out" | sed -n '2s/^sys [0-9-]* \([0-9-]*\) .*/\1/p')
[ $((y0 - y1)) = 25 ] && [ $((s0 - s1)) = 50 ] || fail "scrolled caret: $out"

# Save and restore across a reload of the same text; Modified and its events; options by name.
out=$("$htcli" edit "$tmp/a.html" focus abs:7 save-caret 'html:<p id=a>hello</p><p>world</p>' restore-caret \
  modified:1 modified:1 modified:0 'opt:-eoCaretVisible' opts? events?)
grep -qx 'caret: 7 #text 3' <<<"$out" || fail "restored caret: $out"
grep -qx 'opts 13060' <<<"$out" || fail "option off: $out"
grep -qx 'events change=2 afterload=2 caretmoved=[0-9]* afteraction=0' <<<"$out" || fail "events: $out"
grep -qx 'undo: 0 redo: 0 modified: 0' <<<"$out" || fail "modified: $out"

# A failing command prints its error and the next one runs.
out=$("$htcli" edit "$tmp/a.html" 'opt:+eoNoSuchOption' 'set:NoSuchProperty=1' 'set:Options=[eoCaretVisible]' opts?)
grep -qx 'error: unknown option eoNoSuchOption' <<<"$out" || fail "unknown option: $out"
grep -q '^error: .*NoSuchProperty' <<<"$out" || fail "unknown property: $out"
grep -qx 'opts 1' <<<"$out" || fail "options set by name: $out"

# The history: a stand-in command records its snapshot, undo and redo move it between the stacks, a new command
# empties the redo stack, and a row change is undone as its table.
printf '<p id=a>hello</p><table id=t><tr id=r><td id=c>1</td></tr></table>' >"$tmp/t.html"
out=$("$htcli" edit "$tmp/t.html" focus change:a:one change:c:two change:a:three undo undo redo)
grep -qx 'html: <p id="a">one</p><table id="t"><tbody><tr id="r"><td id="c">two</td></tr></tbody></table>\\n' \
  <<<"$out" || fail "undo and redo: $out"
grep -qx 'undo: 2 redo: 1 modified: 1' <<<"$out" || fail "stack counts: $out"
out=$("$htcli" edit "$tmp/t.html" change:a:one undo change:c:two 'change:r:<td>x</td><td>y</td>' undo 'change:nope:x')
grep -q '<p id="a">hello</p>.*<td id="c">two</td></tr>' <<<"$out" || fail "row change undone as its table: $out"
grep -qx 'undo: 1 redo: 1 modified: 1' <<<"$out" || fail "redo emptied by a new command: $out"
grep -qx 'error: no element with id nope' <<<"$out" || fail "unknown id: $out"

# Caret moves as the key map makes them; with Shift the selection runs from where the caret stood.
printf '<p id=a>one, two three</p><p id=b>second line</p>' >"$tmp/m.html"
out=$("$htcli" edit "$tmp/m.html" focus move:nextword move:nextword:shift move:lineend:shift)
grep -qx 'caret: 14 #text 15' <<<"$out" || fail "moves with shift: $out"
grep -qx 'sel: 6 15' <<<"$out" || fail "selection from the anchor: $out"
out=$("$htcli" edit "$tmp/m.html" focus move:lineend move:down move:prev move:prevword)
grep -qx 'caret: 21 #text 8' <<<"$out" || fail "line end, down, back a character and a word: $out"
grep -qx 'sel: -' <<<"$out" || fail "no selection without shift: $out"
if "$htcli" edit "$tmp/m.html" move:nosuch >/dev/null 2>&1; then fail "an unknown move is a usage error"; fi

# Page moves keep the caret's place in the view: a page down goes a screenful on, a page up comes back to the top.
out=$("$htcli" edit "$tmp/tall.html" focus move:down move:pagedown)
p1=$(sed -n 's/^caret: \([0-9]*\) .*/\1/p' <<<"$out")
out=$("$htcli" edit "$tmp/tall.html" focus move:down move:pagedown move:pageup)
p2=$(sed -n 's/^caret: \([0-9]*\) .*/\1/p' <<<"$out")
[ "$p1" -gt 40 ] && [ "$p2" -lt 10 ] || fail "page moves: $p1 $p2"

# The pointer: a click places the caret, a double click selects the word, a drag selects with the caret at its
# moving end; select-all; a click in an empty cell fills it, one below a table that ends the document adds a paragraph.
printf '<p id=a>hello world again</p><p id=b>second</p>' >"$tmp/c.html"
out=$("$htcli" edit "$tmp/c.html" focus click:60,14)
grep -qx 'caret: 6 #text 7' <<<"$out" && grep -qx 'sel: -' <<<"$out" || fail "click: $out"
out=$("$htcli" edit "$tmp/c.html" focus dblclick:60,14)
grep -qx 'sel: 7 12' <<<"$out" || fail "double click: $out"
out=$("$htcli" edit "$tmp/c.html" focus drag:12,14:60,14)
grep -qx 'caret: 6 #text 7' <<<"$out" && grep -qx 'sel: 1 7' <<<"$out" || fail "drag: $out"
out=$("$htcli" edit "$tmp/c.html" focus select-all)
grep -qx 'sel: 0 24' <<<"$out" || fail "select all: $out"
printf '<table id=t><tr><td id=c style="width:50px;height:30px"></td><td>x</td></tr></table>' >"$tmp/e.html"
out=$("$htcli" edit "$tmp/e.html" focus click:20,20 click:20,200)
grep -q '<td id="c" style="width:50px;height:30px">&nbsp;</td>.*</table>\\n<p>&nbsp;</p>$' <<<"$out" || fail "cells and tables: $out"

# Formatting: tags around exactly the selected characters and off again, the typing style's setters on the word at
# the caret (one undo step) or waiting for typing between words, font names quoted, case, clearing, the painter.
out=$("$htcli" edit "$tmp/c.html" focus select:3,6 tag:b select:4,5 untag:b)
grep -qx 'html: <p id="a">he<b>l</b>l<b>o</b> world again</p><p id="b">second</p>\\n' <<<"$out" || fail "tag and untag: $out"
grep -qx 'sel: 4 5' <<<"$out" || fail "selection kept: $out"
out=$("$htcli" edit "$tmp/c.html" focus abs:8 style:italic=1 style?)
grep -qx 'html: <p id="a">hello <i>world</i> again</p><p id="b">second</p>\\n' <<<"$out" || fail "italic word: $out"
grep -q '^style bold=0 italic=1 .* pending=0$' <<<"$out" && grep -qx 'undo: 1 redo: 0 modified: 1' <<<"$out" ||
  fail "italic word state: $out"
out=$("$htcli" edit "$tmp/c.html" focus abs:5 style:bold=1 style?)
grep -q '^style bold=1 .* pending=1$' <<<"$out" && grep -qx 'undo: 0 redo: 0 modified: 0' <<<"$out" || fail "pending bold: $out"
out=$("$htcli" edit "$tmp/c.html" focus select:7,12 "style:font=a'b\"c")
grep -q "<span style=\"font-family: 'a\\\\27 b\\\\22 c'\">world</span>" <<<"$out" || fail "font name quoted: $out"
out=$("$htcli" edit "$tmp/c.html" focus select:7,12 style:color=#ff0000 style:size=12pt)
grep -q 'color: #ff0000' <<<"$out" && grep -q 'font-size:12pt;' <<<"$out" || fail "colour and size: $out"
out=$("$htcli" edit "$tmp/c.html" focus select:1,18 case:first select:1,6 tag:b tag:u clear-format)
grep -qx 'html: <p id="a">Hello World Again</p><p id="b">second</p>\\n' <<<"$out" || fail "case and clearing: $out"
grep -qx 'undo: 1 redo: 0 modified: 1' <<<"$out" || fail "clearing is one undo step: $out"
out=$("$htcli" edit "$tmp/c.html" focus select:7,12 'css:color: red' painter? drag:12,14:40,14)
grep -q '^painter .*color:red;.*font-weight:normal;' <<<"$out" || fail "painter picked up: $out"
grep -q '<p id="a"><span style="[^"]*color:red;[^"]*">hell</span>o' <<<"$out" || fail "painter applied: $out"
out=$("$htcli" edit "$tmp/c.html" focus select:7,12 'css:color: red' painter? drag:12,14:40,14 drag:12,14:60,14)
grep -qx 'undo: 1 redo: 0 modified: 1' <<<"$out" || fail "painter applied once: $out"
out=$("$htcli" edit "$tmp/c.html" focus select:7,12 'css:color: red' painter? drag:12,14:40,14 undo)
grep -q '<p id="a">hello <span' <<<"$out" && grep -qx 'undo: 0 redo: 1 modified: 1' <<<"$out" ||
  fail "painter as one undo step: $out"

# Footnotes: a click on the marker asks for the footnote's text (the first click restyles, which makes the marker);
# a cancelled box changes nothing, an answer goes in as text, one undo step.
printf '<p id=a>Text<span id=n style="float: footnote">old note</span> more.</p>' >"$tmp/fn.html"
out=$("$htcli" edit "$tmp/fn.html" focus click:200,100 answer:- click:46,5)
grep -qx 'input Edit footnote | Footnote text: | old note' <<<"$out" || fail "footnote box: $out"
grep -q '>old note</span>' <<<"$out" && grep -qx 'undo: 0 redo: 0 modified: 0' <<<"$out" || fail "cancelled footnote: $out"
out=$("$htcli" edit "$tmp/fn.html" focus click:200,100 'answer:<b>new</b> note' click:46,5)
grep -q '>&lt;b&gt;new&lt;/b&gt; note</span>' <<<"$out" && grep -qx 'undo: 1 redo: 0 modified: 1' <<<"$out" ||
  fail "answered footnote: $out"

# Enter, line breaks, Delete and Backspace at the caret, each one undo step that gives the document back.
printf '<p id=a>hello</p><p id=b>world</p>' >"$tmp/e.html"
out=$("$htcli" edit "$tmp/e.html" focus abs:3 enter)
grep -qx 'html: <p id="a">hel</p><p id="a">lo</p><p id="b">world</p>\\n' <<<"$out" || fail "enter: $out"
out=$("$htcli" edit "$tmp/e.html" focus abs:2 softbreak)
grep -qx 'html: <p id="a">he<br/>llo</p><p id="b">world</p>\\n' <<<"$out" || fail "softbreak: $out"
out=$("$htcli" edit "$tmp/e.html" focus abs:5 delete)
grep -qx 'html: <p id="a">helloworld</p>\\n' <<<"$out" || fail "delete joins: $out"
out=$("$htcli" edit "$tmp/e.html" focus abs:7 backspace)
grep -qx 'html: <p id="a">hello</p><p id="b">wrld</p>\\n' <<<"$out" || fail "backspace: $out"
out=$("$htcli" edit "$tmp/e.html" focus select-all delete)
grep -qx 'html: <p>&nbsp;</p>' <<<"$out" || fail "select-all delete: $out"
printf '<p id=a>one two</p>' >"$tmp/w.html"
out=$("$htcli" edit "$tmp/w.html" focus abs:7 delword)
grep -qx 'html: <p id="a">one&nbsp;</p>\\n' <<<"$out" && grep -qx 'undo: 1 redo: 0 modified: 1' <<<"$out" ||
  fail "delword: $out"
out=$("$htcli" edit "$tmp/e.html" focus abs:2 hr)
grep -qx 'html: <p id="a">he<hr/>llo</p><p id="b">world</p>\\n' <<<"$out" || fail "hr: $out"
out=$("$htcli" edit "$tmp/e.html" focus abs:2 para)
grep -qx 'html: <p id="a">hello</p><p>&nbsp;</p><p id="b">world</p>\\n' <<<"$out" || fail "para: $out"
out=$("$htcli" edit "$tmp/e.html" focus abs:2 image:http://h/p.png:20:10)
grep -qx 'html: <p id="a">he<img height="10" src="http://h/p.png" width="20"/>llo</p><p id="b">world</p>\\n' <<<"$out" ||
  fail "image: $out"
out=$("$htcli" edit "$tmp/e.html" focus select:1,3 'footnote:<i>n</i>')
grep -q '^html: <p id="a">he<span class=" footnote" style="float:footnote">&lt;i&gt;n&lt;/i&gt;</span>llo</p>' <<<"$out" &&
  grep -qx 'caret: 10 #text 1' <<<"$out" ||
  fail "footnote: $out"
for cmd in enter break delete backspace hr para image:p.png:20:10:left footnote:x; do
  out=$("$htcli" edit "$tmp/e.html" focus abs:5 "$cmd" undo)
  grep -qx 'html: <p id="a">hello</p><p id="b">world</p>\\n' <<<"$out" && grep -qx 'undo: 0 redo: 1 modified: 1' <<<"$out" ||
    fail "$cmd undone: $out"
done

# The back-end canvas: "ready" with the client area, and its pixels as a picture.
out=$("$htcli" edit --gtk --width 300 --height 200 "$tmp/a.html" focus "shot:$tmp/shot.png")
grep -q '^ready [0-9-]* [0-9-]* [0-9]* [0-9]*$' <<<"$out" || fail "ready line: $out"
read -r _ _ _ w hh <<<"$(grep '^ready ' <<<"$out")"
[ "$w" -le 300 ] && [ "$hh" -le 200 ] && [ "$w" -gt 250 ] || fail "client area: $out"
[ "$(head -c 8 "$tmp/shot.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "no PNG written"
echo ok
