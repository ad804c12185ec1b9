#!/usr/bin/env bash
# htcli edit and the table, column and link items: the picker's preview put back on close and kept as one step by a
# click, a selected table's cell padding as one step, columns previewed then closed, and a link made from a
# selection through the dialog's answer (a JSON array), its address with a quote kept whole, the host told once.
# Usage: htcli_insert_items_test.sh HTCLI   (needs a display)
set -euo pipefail
htcli=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '<p>hello</p><p>world</p>' >"$tmp/a.html"

# Hovering the third cell of the first row: "3 x 1" and a table in place of the paragraph; closing puts it back.
out=$("$htcli" edit "$tmp/a.html" focus abs:2 toolbar:items:THtEditContextAddTable 'tb:click:#addtable' \
  'sub:enter:#main td[id="3"]' 'sub:doc?' 'tb:click:#addtable')
grep -q '^subdoc: .*<div class="title" id="title">3 x 1</div>' <<<"$out" || fail "picker title: $out"
grep -qx 'html: <p>hello</p><p>world</p>\\n' <<<"$out" || fail "preview put back: $out"
grep -qx 'undo: 0 redo: 0 modified: 0' <<<"$out" || fail "no step for a preview: $out"

# A click on the hovered cell keeps the table, one step.
out=$("$htcli" edit "$tmp/a.html" focus abs:2 toolbar:items:THtEditContextAddTable 'tb:click:#addtable' \
  'sub:enter:#main td[id="2"]' 'sub:click:#main td[id="2"]')
grep -q '^html: <table [^>]*><tbody><tr><td>hello&nbsp;</td><td>&nbsp;</td></tr></tbody></table><p>world</p>' \
  <<<"$out" || fail "table kept: $out"
grep -qx 'undo: 1 redo: 0 modified: 1' <<<"$out" || fail "one step for a table: $out"

# Columns: the entry for three previews on the paragraph; closing takes it out again.
out=$("$htcli" edit "$tmp/a.html" focus abs:2 toolbar:items:THtEditContextColumns 'tb:click:#columns' \
  'sub:enter:[columns="3"]' 'tb:click:#columns')
grep -qx 'html: <p>hello</p><p>world</p>\\n' <<<"$out" || fail "columns put back: $out"

# A link from the selected word: href exactly as answered, no other attribute, the host told once.
out=$("$htcli" edit "$tmp/a.html" focus select:0,6 toolbar:items:THtEditContextLink \
  'answer:["http://a.example/?q=\"x\" onclick=\"y","",""]' 'tb:click:#link' 'events?')
grep -q '^dialog multi "Edit link"$' <<<"$out" || fail "dialog: $out"
grep -qx 'html: <p><a href="http://a.example/?q=&quot;x&quot; onclick=&quot;y">hello</a></p><p>world</p>\\n' \
  <<<"$out" || fail "link: $out"
grep -q '^events .* afteraction=1$' <<<"$out" || fail "after action: $out"

# A script address is refused: nothing changes, nobody is told.
out=$("$htcli" edit "$tmp/a.html" focus select:0,6 toolbar:items:THtEditContextLink \
  'answer:["javascript:alert(1)","",""]' 'tb:click:#link' 'events?')
grep -qx 'html: <p>hello</p><p>world</p>\\n' <<<"$out" || fail "script link: $out"
grep -q '^events .* afteraction=0$' <<<"$out" || fail "after action for a refusal: $out"
echo ok
