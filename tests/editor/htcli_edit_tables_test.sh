#!/usr/bin/env bash
# htcli edit's table and tracked-change commands from the shell: a new table, one drawn by a click, cells merged and
# split again, a row deleted (and a row outside the table refused), each undone in one step; typing while changes
# are tracked, the report as JSON and the acceptance of every change.
# Usage: htcli_edit_tables_test.sh HTCLI   (needs a display)
set -euo pipefail
htcli=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
edit() { "$htcli" edit "$@" 2>"$tmp/err" || { cat "$tmp/err" >&2; fail "htcli edit $*"; }; }
html() { grep '^html: ' <<<"$1"; }
# The html line without the line ends and indentation the new table's markup is written with.
tight() { html "$1" | sed -e 's/\\r\\n//g' -e 's/> *</></g'; }

printf '<p id=a>ab</p>' >"$tmp/p.html"
out=$(edit "$tmp/p.html" focus abs:3 'table:2:1:1:id="t"')
grep -q '<table id="t"><thead><tr><th>&nbsp;</th><th>&nbsp;</th></tr></thead><tbody><tr><td>&nbsp;</td><td>&nbsp;</td></tr></tbody></table>' \
  <<<"$(tight "$out")" || fail "a header row and a body row of two cells: $out"
before=$(html "$(edit "$tmp/p.html")")
out=$(edit "$tmp/p.html" focus abs:3 'table:2:1:1:id="t"' undo undo undo)
[ "$(html "$out")" = "$before" ] || fail "table undone: $out"
out=$(edit "$tmp/p.html" focus draw-table:3:2 click:5,5)
[ "$(grep -o '<td>' <<<"$out" | wc -l)" = 6 ] || fail "drawn table of 3 x 2: $out"

printf '<table id=t><tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr></table>' \
  >"$tmp/t.html"
before=$(html "$(edit "$tmp/t.html")")
out=$(edit "$tmp/t.html" focus cells:t:2,1:0,0 merge)
# The merged cell keeps the start cell's content only, and the row it spans stays.
grep -q '<td colspan="3" rowspan="2">f</td></tr><tr></tr>' <<<"$out" || fail "merge dragged backwards: $out"
[ "$(grep -o '<td' <<<"$(html "$out")" | wc -l)" = 1 ] || fail "one cell left: $out"
out=$(edit "$tmp/t.html" focus cells:t:2,1:0,0 merge undo)
[ "$(html "$out")" = "$before" ] || fail "merge undone: $out"
out=$(edit "$tmp/t.html" focus cells:t:0,0:1,1 merge cells:t:0,0:0,0 unmerge)
[ "$(grep -o '<td' <<<"$(html "$out")" | wc -l)" = 6 ] || fail "unmerge gives six cells: $out"
out=$(edit "$tmp/t.html" focus delete-row:t:5 delete-row:t:0)
grep -qx 'html: <table id="t"><tbody><tr><td>d</td><td>e</td><td>f</td></tr></tbody></table>\\n' <<<"$out" ||
  fail "row 0 deleted, row 5 refused: $out"
grep -qx 'undo: 1 redo: 0 modified: 1' <<<"$out" || fail "one undo step: $out"
out=$(edit "$tmp/t.html" --set TrackChanges=1 focus delete-row:t:0)
grep -q '<tr class="_deleted" title="[^"]*"><td>a</td>' <<<"$out" || fail "tracked row marked: $out"
out=$(edit "$tmp/t.html" --set TrackChanges=1 focus delete-row:t:0 accept-all)
grep -qx 'html: <table id="t"><tbody><tr><td>d</td><td>e</td><td>f</td></tr></tbody></table>\\n' <<<"$out" ||
  fail "tracked row accepted: $out"

printf '<p id=a>abc</p>' >"$tmp/c.html"
out=$(edit "$tmp/c.html" --set TrackChanges=1 '--set' 'Author=A "<b>' focus abs:3 type:xy report?)
# The author is escaped inside the title, and the title written as an attribute value escapes it once more.
grep -q '<p id="a">abc<span class="_added" title="&lt;b&gt;A &amp;quot;&amp;lt;b&amp;gt;&lt;/b&gt; [^"]*">xy</span></p>' \
  <<<"$out" ||
  fail "typed insertion with an escaped author: $out"
grep -q '^report "<body><a href=\\"#\\" class=\\"added\\" pos=\\"3\\"><span class=\\"author\\"><b>A &quot;&lt;b&gt;</b> ' \
  <<<"$out" || fail "report: $out"
out=$(edit "$tmp/c.html" --set TrackChanges=1 focus abs:3 backspace backspace accept-all report?)
grep -qx 'html: <p id="a">a</p>\\n' <<<"$out" || fail "accepted deletions: $out"
grep -qx 'report "<body></body>"' <<<"$out" || fail "nothing left to report: $out"
echo "htcli edit tables: ok"
