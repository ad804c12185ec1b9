#!/usr/bin/env bash
# Typing from the shell with htcli edit: characters and a surrogate pair as keys (one undo step), a string in one
# piece, replacement rules and a typed list, a typed address made a link, word correction from --correct, the word
# predictor taught with --learn and its proposal accepted, and input-method compositions replayed with ime:.
# Usage: htcli_type_test.sh HTCLI   (needs a display)
set -euo pipefail
htcli=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '<p id=a>hello</p>' >"$tmp/a.html"
printf '<p id=a>&nbsp;</p>' >"$tmp/empty.html"

# Keys at the caret, a pair as its two units; the run is one undo step.
out=$("$htcli" edit "$tmp/a.html" abs:5 $'type: w\xF0\x9F\x98\x80rld')
grep -qx 'html: <p id="a">hello w&#x01F600;rld</p>\\n' <<<"$out" || fail "typed run: $out"
grep -qx 'caret: 12 #text 13' <<<"$out" || fail "caret after the run: $out"
grep -qx 'undo: 1 redo: 0 modified: 1' <<<"$out" || fail "one undo step: $out"
out=$("$htcli" edit "$tmp/a.html" abs:5 'type: world' undo)
grep -qx 'html: <p id="a">hello</p>\\n' <<<"$out" || fail "undone run: $out"

# A string goes in as one piece without a snapshot of its own.
out=$("$htcli" edit "$tmp/a.html" abs:2 string:XY)
grep -qx 'html: <p id="a">heXYllo</p>\\n' <<<"$out" || fail "string: $out"
grep -qx 'undo: 0 redo: 0 modified: 1' <<<"$out" || fail "string snapshot: $out"

# Replacement rules: a symbol in a line, a bulleted list typed at a paragraph's start; a quotation.
out=$("$htcli" edit "$tmp/a.html" abs:5 'type:(tm)')
grep -qx 'html: <p id="a">hello&TRADE;</p>\\n' <<<"$out" || fail "(tm): $out"
out=$("$htcli" edit "$tmp/empty.html" abs:0 'type:* ')
grep -qx 'html: <ul><li id="a">&nbsp;</li></ul>\\n' <<<"$out" || fail "typed list: $out"
out=$("$htcli" edit "$tmp/empty.html" abs:0 'type:> ')
grep -q 'html: <blockquote type="cite">' <<<"$out" || fail "typed quotation: $out"
printf '<table><tr><td id=a>&nbsp;</td></tr></table>' >"$tmp/cell.html"
out=$("$htcli" edit "$tmp/cell.html" abs:0 'type:> x')
grep -q '<td[^>]*type=' <<<"$out" && fail "quotation attributes on a cell: $out"

# A typed address becomes a link with URL detection on; an upper-case scheme stays text.
out=$("$htcli" edit "$tmp/a.html" opt:+eoUrlDetection abs:5 'type: https://x.org more')
grep -q '<a href="https://x.org">https://x.org</a>' <<<"$out" || fail "typed link: $out"
grep -q 'more</p>' <<<"$out" || fail "text after the link: $out"
# Two addresses typed one after the other are two links.
out=$("$htcli" edit "$tmp/a.html" opt:+eoUrlDetection abs:5 'type: http://a.org http://b.org ')
grep -q '<a href="http://a.org">http://a.org</a>&nbsp;<a href="http://b.org">http://b.org</a>' <<<"$out" ||
  fail "second typed link: $out"
out=$("$htcli" edit "$tmp/a.html" opt:+eoUrlDetection abs:5 'type: HTTPS://x.org ')
grep -q '<a ' <<<"$out" && fail "upper-case scheme detected: $out"

# Word correction answers from --correct; the first word of the line gets its capital.
out=$("$htcli" edit "$tmp/a.html" --set WordCorrection=true --correct teh=the abs:5 'type: teh ')
grep -qx 'html: <p id="a">Hello the&nbsp;</p>\\n' <<<"$out" || fail "correction: $out"

# The predictor taught from a file proposes the word being typed; accept types its rest and a space.
printf 'the quick brown fox. the quick brown dog. the quick brown cat.\n' >"$tmp/words.txt"
out=$("$htcli" edit "$tmp/a.html" predicted? --learn "$tmp/words.txt" abs:5 'type: the qu' predicted? accept)
grep -qx 'predicted -' <<<"$out" || fail "nothing proposed before typing: $out"
grep -qx 'predicted quick ick' <<<"$out" || fail "proposal: $out"
grep -qx 'html: <p id="a">hello the quick&nbsp;</p>\\n' <<<"$out" || fail "accepted: $out"

# A composition shown in place: the placeholder while composing, the syllable after it, none left.
out=$("$htcli" edit "$tmp/empty.html" abs:0 ime:start $'ime:preedit:\xE3\x85\x8E' $'ime:preedit:\xED\x95\x98' \
  $'ime:commit:\xED\x95\x9C' ime:end)
grep -qx $'html: <p id="a">\xED\x95\x9C</p>\\\\n' <<<"$out" || fail "composed syllable: $out"
grep -q $'\xE2\x80\x83' <<<"$out" && fail "placeholder left: $out"
# Two result characters replace the placeholder in their order; results outside a composition are typed.
out=$("$htcli" edit "$tmp/a.html" abs:5 ime:start ime:preedit:x ime:commit:AB ime:end ime:commit:C)
grep -qx 'html: <p id="a">helloABC</p>\\n' <<<"$out" || fail "two result characters: $out"
# A composition that ends without a result leaves the text as it was.
out=$("$htcli" edit "$tmp/empty.html" abs:0 ime:start ime:preedit:x ime:end)
grep -qx 'html: <p id="a">&nbsp;</p>\\n' <<<"$out" || fail "cancelled composition: $out"
# Focus lost in the middle of a composition ends it: no placeholder stays in the document.
out=$("$htcli" edit "$tmp/a.html" focus abs:5 ime:start ime:preedit:x blur)
grep -qx 'html: <p id="a">hello</p>\\n' <<<"$out" || fail "composition at focus loss: $out"
out=$("$htcli" edit "$tmp/a.html" ime:bogus 2>&1 || true)
grep -q 'ime takes start' <<<"$out" || fail "bad ime command: $out"
echo ok
