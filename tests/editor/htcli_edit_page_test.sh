#!/usr/bin/env bash
# htcli edit's whole-document commands from the shell: the running header and footer, saving in each encoding (what
# it writes read back by xmllint when present; a failed save keeps the old file), the contents and search lists, a
# drop near the right edge and a resized picture.
# Usage: htcli_edit_page_test.sh HTCLI   (needs a display)
set -euo pipefail
htcli=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
edit() { "$htcli" edit "$@" 2>"$tmp/err" || { cat "$tmp/err" >&2; fail "htcli edit $*"; }; }

printf '<h1>Alpha</h1><p>one word</p><h2>Beta</h2><p id="p">word caf\xc3\xa9</p>' >"$tmp/doc.html"

out=$(edit "$tmp/doc.html" footer:one 'footer:<b>two</b>' header:top header? footer?)
grep -qxF 'header "top"' <<<"$out" || fail "header: $out"
grep -qxF 'footer "<b>two</b>"' <<<"$out" || fail "footer: $out"
grep -qF 'html: <div class="header" style="position: running(heading)">top</div><div class="footer"' <<<"$out" ||
  fail "header first in the body: $out"
grep -qx 'undo: 0 redo: 0 modified: 0' <<<"$out" || fail "setting header and footer records nothing: $out"

# Each encoding's first bytes and its "é".
while IFS='|' read -r enc start bytes; do
  out=$(edit "$tmp/doc.html" modified:1 "save:$tmp/out-$enc.html:$enc")
  grep -qx saved <<<"$out" || fail "save $enc: $out"
  grep -qx 'undo: 0 redo: 0 modified: 0' <<<"$out" || fail "save clears modified ($enc): $out"
  [[ "$(head -c "$(printf '%s' "$start" | wc -c)" "$tmp/out-$enc.html" | od -An -tx1 | tr -d ' \n')" == "$(printf '%s' "$start" | od -An -tx1 | tr -d ' \n')" ]] ||
    fail "$enc starts with $(head -c 4 "$tmp/out-$enc.html" | od -An -tx1)"
  od -An -tx1 "$tmp/out-$enc.html" | tr -d ' \n' | grep -q "$bytes" || fail "$enc holds no $bytes"
done <<TABLE
utf8|$(printf '\xef\xbb\xbf')|636166c3a9
ansi|<|636166e9
utf16|$(printf '\xff\xfe')|630061006600e900
TABLE
if command -v xmllint >/dev/null; then
  xmllint --html --noout "$tmp/out-utf8.html" 2>"$tmp/lint" || { cat "$tmp/lint" >&2; fail "xmllint reads the UTF-8 save"; }
  xmllint --html --xpath 'string(//h2)' "$tmp/out-utf8.html" | grep -qx Beta || fail "xmllint finds the heading"
fi

# A save into a folder that does not exist fails and keeps the old file and the modified flag.
printf 'old' >"$tmp/old.html"
out=$(edit "$tmp/doc.html" modified:1 "save:$tmp/none/x.html" "save:$tmp/old.html/x:utf8")
grep -q '^error: Cannot create file' <<<"$out" || fail "failed save: $out"
grep -qx 'undo: 0 redo: 0 modified: 1' <<<"$out" || fail "failed save keeps modified: $out"
[[ "$(cat "$tmp/old.html")" == old ]] || fail "old file changed"

out=$(edit "$tmp/doc.html" toc? search?:word)
grep -q '^toc ".*Alpha.*Beta' <<<"$out" || fail "toc: $out"
grep -q '^search ".*<a' <<<"$out" || fail "search: $out"

# A dropped relative box near the right edge floats right and stays; undo takes the side back.
printf '<p>text</p><div id="d" style="position: relative; width: 50px">box</div>' >"$tmp/box.html"
out=$(edit "$tmp/box.html" dragend:d:590,5)
grep -Eq 'html: .*float: ?right' <<<"$out" || fail "drop right: $out"
grep -qx 'undo: 1 redo: 0 modified: 1' <<<"$out" || fail "drop is an undo step: $out"
out=$(edit "$tmp/box.html" dragend:d:590,5 undo)
grep -q 'float' <<<"$(grep '^html:' <<<"$out")" && fail "drop undone: $out"

# A resized picture keeps only the size in its style; a cell keeps its attributes.
printf '<p><img id="i" width="40" height="30" src="data:image/gif;base64,R0lGODlhAQABAAAAACw="></p><table><tr><td id="c" width="40">x</td></tr></table>' >"$tmp/img.html"
out=$(edit "$tmp/img.html" resized:i:60:45 resized:c:70:0)
html=$(grep '^html:' <<<"$out")
grep -q '<img id="i" src=' <<<"$html" || grep -q '<img src=' <<<"$html" || fail "picture attributes: $out"
grep -q 'width="40"' <<<"${html#*<table}" || fail "cell attributes: $out"
echo ok
