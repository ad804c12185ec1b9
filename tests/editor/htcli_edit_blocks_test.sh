#!/usr/bin/env bash
# htcli edit's block commands from the shell: headings, alignment and line height, lists made, restyled and
# dissolved, indentation in and out of nested lists, trailing empty paragraphs, each undone in one step; the editing
# schema from a file (answers, a refused maxOccurs) and the fragment analyzer's line.
# Usage: htcli_edit_blocks_test.sh HTCLI   (needs a display)
set -euo pipefail
htcli=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
edit() { "$htcli" edit "$@" 2>"$tmp/err" || { cat "$tmp/err" >&2; fail "htcli edit $*"; }; }

printf '<p id=a>one</p><p>two</p><p>three</p>' >"$tmp/p.html"
out=$(edit "$tmp/p.html" focus abs:1 heading:2)
grep -qx 'html: <h2 id="a">one</h2><p>two</p><p>three</p>\\n' <<<"$out" || fail "heading: $out"
out=$(edit "$tmp/p.html" focus abs:1 heading:2 undo heading:7 'align:left;color:red')
grep -qx 'html: <p id="a">one</p><p>two</p><p>three</p>\\n' <<<"$out" || fail "heading undone, bad values refused: $out"
grep -qx 'undo: 0 redo: 1 modified: 1' <<<"$out" || fail "heading undo counts: $out"
out=$(edit "$tmp/p.html" focus select:1,12 align:center lineheight:200%)
grep -qx 'html: <p id="a" style="text-align:center;line-height:200%;">one</p><p style="text-align:center;">two</p><p style="text-align:center;">three</p>\\n' <<<"$out" ||
  fail "three paragraphs centred: $out"
grep -qx 'sel: 1 12' <<<"$out" || fail "selection kept: $out"

printf '<ul><li id=a>one</li><li id=b>two</li><li>three</li></ul>' >"$tmp/l.html"
out=$(edit "$tmp/l.html" focus abs:1 indent)
grep -qx 'html: <ul><li id="a">one</li><li id="b">two</li><li>three</li></ul>\\n' <<<"$out" || fail "first item: $out"
grep -qx 'undo: 0 redo: 0 modified: 0' <<<"$out" || fail "first item leaves no undo step: $out"
out=$(edit "$tmp/l.html" focus abs:5 indent)
grep -qx 'html: <ul><li id="a">one<ul><li id="b">two</li></ul></li><li>three</li></ul>\\n' <<<"$out" || fail "second item: $out"
out=$(edit "$tmp/l.html" focus abs:5 indent outdent)
grep -qx 'html: <ul><li id="a">one</li><li id="b">two</li><li>three</li></ul>\\n' <<<"$out" || fail "back out: $out"
out=$(edit "$tmp/l.html" focus abs:5 list:ol:upper-roman)
grep -qx 'html: <ol style="list-style-type:upper-roman;"><li id="a">one</li><li id="b">two</li><li>three</li></ol>\\n' \
  <<<"$out" || fail "ol upper-roman: $out"
out=$(edit "$tmp/l.html" focus abs:5 unlist)
grep -qx 'html: <ul><li id="a">one</li></ul><p id="b">two</p><ul><li>three</li></ul>\\n' <<<"$out" || fail "unlist: $out"
out=$(edit "$tmp/l.html" focus abs:5 unlist undo)
grep -qx 'html: <ul><li id="a">one</li><li id="b">two</li><li>three</li></ul>\\n' <<<"$out" || fail "unlist undone: $out"

printf '<p>text</p><p>&nbsp;</p><p>&nbsp;</p>' >"$tmp/t.html"
out=$(edit "$tmp/t.html" trim-paras)
grep -qx 'html: <p>text</p>\\n' <<<"$out" || fail "trim-paras: $out"
out=$(edit "$tmp/t.html" trim-paras undo)
grep -qx 'html: <p>text</p><p>&nbsp;</p><p>&nbsp;</p>\\n' <<<"$out" || fail "trim-paras undone: $out"

cat >"$tmp/s.xsd" <<'XSD'
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="p"><xs:complexType><xs:choice maxOccurs="unbounded">
    <xs:element ref="b"/><xs:element ref="i"/>
  </xs:choice></xs:complexType></xs:element>
  <xs:element name="body"><xs:complexType><xs:choice maxOccurs="unbounded">
    <xs:element ref="p"/><xs:element ref="blockquote"/>
  </xs:choice></xs:complexType></xs:element>
</xs:schema>
XSD
sed 's/"unbounded"/"lots"/' "$tmp/s.xsd" >"$tmp/bad.xsd"
out=$(edit "$tmp/p.html" focus can-add:a:table "schema:$tmp/s.xsd" can-add:a:b can-add:a:table \
  "schema:$tmp/bad.xsd" can-add:a:table abs:1 list:ul)
[ "$(grep '^can-add' <<<"$out" | tr '\n' ' ')" = 'can-add yes can-add yes can-add no can-add no ' ] ||
  fail "schema answers: $out"
grep -q '^error: Editing schema: "lots" is not a valid maxOccurs value' <<<"$out" || fail "bad maxOccurs: $out"
grep -qx 'html: <p id="a">one</p><p>two</p><p>three</p>\\n' <<<"$out" || fail "a list the schema refuses: $out"

out=$(edit "$tmp/p.html" focus abs:1 'analyze:<p>x</p>' 'analyze:a "b" <p>c</p>d' 'analyze:<b>x</b>')
grep -qx 'analyzer plain=0 blocks=1 inline=0 cells=0 single=1 leading="" trailing="" split=1' <<<"$out" ||
  fail "one paragraph: $out"
grep -qx 'analyzer plain=0 blocks=1 inline=0 cells=0 single=0 leading="a \\"b\\" " trailing="d" split=1' <<<"$out" ||
  fail "text around a paragraph: $out"
grep -qx 'analyzer plain=0 blocks=0 inline=1 cells=0 single=0 leading="x" trailing="x" split=0' <<<"$out" ||
  fail "inline: $out"
echo ok
