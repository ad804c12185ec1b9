#!/usr/bin/env bash
# htcli edit's clipboard and paste commands from the shell: HTML inserted at the caret (made safe), clipboard HTML
# cleaned, plain text as HTML under the options, and copy, cut and paste through an in-process clipboard whose
# offers count as another program's: HTML, RTF (its script and event attributes dropped), text, a picture; every
# paste undone gives the HTML before it.
# Usage: htcli_edit_paste_test.sh HTCLI   (needs a display)
set -euo pipefail
htcli=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
edit() { "$htcli" edit "$@" 2>"$tmp/err" || { cat "$tmp/err" >&2; fail "htcli edit $*"; }; }

printf '<p id=a>abcd</p>' >"$tmp/p.html"

# insert: the first inserted element, or "-" when nothing was left to insert.
out=$(edit "$tmp/p.html" focus abs:2 'insert:<b onclick="x()">X</b><script>y()</script>')
grep -qx 'inserted b' <<<"$out" || fail "insert label: $out"
grep -qx 'html: <p id="a">ab<b>X</b>cd</p>\\n' <<<"$out" || fail "insert made safe: $out"
out=$(edit "$tmp/p.html" focus abs:2 'insert:<iframe src="file:///etc/passwd"></iframe>')
grep -qx 'inserted -' <<<"$out" || fail "nothing left to insert: $out"
grep -qx 'undo: 0 redo: 0 modified: 0' <<<"$out" || fail "nothing inserted leaves no step: $out"

# clean: the fragment cut out, relative pictures rebased on an http(s) source, rows put in the source's table.
printf 'Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:000000\r\nEndFragment:000000\r\nSourceURL:https://ex.org/d/page.html\r\n<table border="1"><!--StartFragment-->\r\n<tr><td><img src="a.png"></td></tr>\r\n<!--EndFragment-->' >"$tmp/cf.html"
out=$(edit "$tmp/p.html" "clean:$tmp/cf.html")
grep -qx 'cleaned "<table border=\\"1\\"><tr><td><img src=\\"https://ex.org/d/a.png\\"/></td></tr></table>"' <<<"$out" ||
  fail "clean: $out"

# plain: line breaks and blanks under the options.
out=$(edit "$tmp/p.html" $'plain:a\nb    c\n')
grep -qx 'plain "a<br/>b&nbsp; &nbsp; c"' <<<"$out" || fail "plain: $out"
out=$(edit "$tmp/p.html" opt:+eoPasteTextBlockAsPara $'plain:a\n\nb\nc')
grep -qx 'plain "<p>a</p><p>b<br/>c</p>"' <<<"$out" || fail "plain blocks as paragraphs: $out"

# Offers as another program's, then paste: HTML before text, undone to the HTML before.
printf '<i>it</i> <script>alert(1)</script><a href="javascript:alert(2)">l</a>' >"$tmp/frag.html"
printf 'one\ntwo\n' >"$tmp/t.txt"
out=$(edit "$tmp/p.html" focus abs:2 "offer:text/html=$tmp/frag.html" "offer:UTF8_STRING=$tmp/t.txt" 'clipboard?' paste)
grep -qx 'clip UTF8_STRING 8 "one\\ntwo\\n"' <<<"$out" || fail "clipboard? text: $out"
grep -qx 'html: <p id="a">ab<i>it</i> <a>l</a>cd</p>\\n' <<<"$out" || fail "HTML pasted safe: $out"
out=$(edit "$tmp/p.html" focus abs:2 "offer:text/html=$tmp/frag.html" paste undo)
grep -qx 'html: <p id="a">abcd</p>\\n' <<<"$out" || fail "paste undone: $out"
out=$(edit "$tmp/p.html" focus abs:2 "offer:text/html=$tmp/frag.html" "offer:UTF8_STRING=$tmp/t.txt" paste-text)
grep -qx 'html: <p id="a">abone<br/>twocd</p>\\n' <<<"$out" || fail "paste-text: $out"

# RTF whose HTML groups carry a script and an event attribute.
printf '{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag64 <p>}ok{\\*\\htmltag72 </p>}{\\*\\htmltag84 <script>alert(1)</script>}{\\*\\htmltag84 <img src="http://x/a.png" onerror="alert(2)">}}' >"$tmp/s.rtf"
out=$(edit "$tmp/p.html" focus abs:4 "offer:text/rtf=$tmp/s.rtf" "offer:text/html=$tmp/frag.html" paste)
grep -q 'ok' <<<"$out" || fail "RTF preferred to HTML: $out"
grep -q 'script\|onerror\|alert' <<<"$(grep '^html:' <<<"$out")" && fail "RTF pasted unsafe: $out"

# A picture offered alone is pasted as a data URL of its own bytes.
printf 'GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;' >"$tmp/a.gif"
out=$(edit "$tmp/p.html" focus abs:2 "offer:image/gif=$tmp/a.gif" paste)
grep -q '^html: <p id="a">ab<img src="data:image/bitmap;base64,R0lGODlh' <<<"$out" || fail "picture pasted: $out"

# Copy and cut through the same clipboard, then paste what was cut.
out=$(edit "$tmp/p.html" focus "offer:UTF8_STRING=$tmp/t.txt" select:1,3 cut 'clipboard?' abs:0 paste)
grep -qx 'clip UTF8_STRING 2 "ab"' <<<"$out" || fail "cut put the text: $out"
grep -qx 'html: <p id="a">abcd</p>\\n' <<<"$out" || fail "cut and pasted back: $out"
grep -qx 'undo: 2 redo: 0 modified: 1' <<<"$out" || fail "cut and paste steps: $out"
echo "htcli edit paste: ok"
