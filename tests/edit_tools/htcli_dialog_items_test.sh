#!/usr/bin/env bash
# htcli edit and the symbol and insert-image items answered from the command line: the map's {"font", "char"}
# answer inserts that character (also beyond U+FFFF) in a span naming the font; blanks in the insert-image dialog
# print "dialog refused" and the next answer is taken; a background goes on the chosen block.
# Usage: htcli_dialog_items_test.sh HTCLI   (needs a display)
set -euo pipefail
htcli=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '<div><p>ab</p></div>' >"$tmp/a.html"

out=$("$htcli" edit "$tmp/a.html" focus abs:1 toolbar:items:THtEditContextSymbol \
  'answer:{"font": "Symbol", "char": 8486}' 'tb:click:#symbol')
grep -q '^dialog charmap "Symbol"$' <<<"$out" || fail "map asked: $out"
ohm=$'\u2126'
grep -q "^html: <div><p>a<span style=\"font-family: 'Symbol';\">$ohm</span>b</p></div>" <<<"$out" || fail "ohm: $out"

out=$("$htcli" edit "$tmp/a.html" focus abs:1 toolbar:items:THtEditContextSymbol \
  'answer:{"font": "DejaVu Sans", "char": 120120}' 'tb:click:#symbol')
grep -q "^html: <div><p>a<span style=\"font-family: 'DejaVu Sans';\">&#x01D538;</span>b</p></div>" <<<"$out" ||
  fail "beyond U+FFFF: $out"

# A family with an apostrophe keeps its font: the inserted span's style is not one the paste clean-up drops.
out=$("$htcli" edit "$tmp/a.html" focus abs:1 toolbar:items:THtEditContextSymbol \
  "answer:{\"font\": \"Kid's Hand\", \"char\": 65}" 'tb:click:#symbol')
grep -qF "html: <div><p>a<span style=\"font-family: &quot;Kid's Hand&quot;;\">A</span>b</p></div>" <<<"$out" ||
  fail "apostrophe: $out"

out=$("$htcli" edit "$tmp/a.html" focus abs:1 toolbar:items:THtEditContextAddImage \
  'answer:{"FileNameEdit": "   "}' 'answer:{"URLEdit": "x.example/a.png", "AlignBackground": true, "ElementCombo": 1}' \
  'tb:click:#addimage')
grep -q '^dialog addimage "Insert image"$' <<<"$out" || fail "dialog asked: $out"
grep -qx 'dialog refused' <<<"$out" || fail "blanks refused: $out"
grep -q "^html: <div style=\"background-image:url('http://x.example/a.png');\"><p>ab</p></div>" <<<"$out" ||
  fail "background: $out"

# An address that holds the string's own quote and a closing parenthesis stays one url() in one declaration.
out=$("$htcli" edit "$tmp/a.html" focus abs:1 toolbar:items:THtEditContextAddImage \
  "answer:{\"URLEdit\": \"x.example/it's').png\", \"AlignBackground\": true, \"ElementCombo\": 1}" 'tb:click:#addimage')
grep -qF "html: <div style=\"background-image:url('http://x.example/it\\'s\\').png');\"><p>ab</p></div>" <<<"$out" ||
  fail "quote in a background's address: $out"
echo ok
