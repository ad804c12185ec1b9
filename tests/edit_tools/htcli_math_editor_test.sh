#!/usr/bin/env bash
# The equation editor through htcli edit: opened on a formula, keys and clicks reaching it, paste from the MathML the
# clipboard offers, its undo and redo, the write-back as one undo step (also by a press in the editor), the band's
# place, and a read-only editor that changes and writes nothing.
# Usage: htcli_math_editor_test.sh HTCLI   (needs a display)
set -euo pipefail
htcli=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '<p id="p1">Text before</p><p><math id="m1"><mi>x</mi><mo>+</mo><mn>1</mn></math> after</p>' >"$tmp/f.html"
printf '<math xmlns="http://www.w3.org/1998/Math/MathML"><mfrac><mi>a</mi><mi>b</mi></mfrac></math>' >"$tmp/p.mml"
band() {
  printf '<style>body{margin:0;padding:0}</style><div style="height:%spx"></div><math id="m1" style="display:block;height:40px;margin:0"><mi>x</mi></math><p>after</p>' "$1" >"$tmp/b.html"
  "$htcli" edit --height 500 "$tmp/b.html" math:open:m1 math? | grep '^mathedit' | sed 's/.*bounds=\([^ ]*\).*/\1/'
}

# Closed, then open with the caret at the start of the formula.
out=$("$htcli" edit "$tmp/f.html" math? math:open:m1 math?)
grep -qx 'mathedit open=0' <<<"$out" || fail "closed: $out"
grep -qx 'mathedit open=1 bounds=0,0,600,160 canedit=1 editormode=1 undo=0 redo=0 caret=r.0:1 abs=1 focus=- xml="<math id=\\"m1\\"><mi>x</mi><mo>+</mo><mn>1</mn></math>"' <<<"$out" || fail "open: $out"

# Typed keys change the formula, one state each; Ctrl+Z and math:undo take them back, math:redo brings one again;
# math:finalize writes the formula back as one undo step of the editor.
out=$("$htcli" edit "$tmp/f.html" math:open:m1 keys:ab math? key:ctrl+z math:undo math? math:redo math? math:finalize)
grep -q '^mathedit open=1 .* undo=2 redo=0 caret=r.0:3 abs=3 .*<mi>abx</mi>' <<<"$out" || fail "typed: $out"
grep -q '^mathedit open=1 .* undo=0 redo=2 caret=r.0:1 abs=1 .*<mi>x</mi>' <<<"$out" || fail "undone: $out"
grep -q '^mathedit open=1 .* undo=1 redo=1 caret=r.0:2 abs=2 .*<mi>ax</mi>' <<<"$out" || fail "redone: $out"
grep -qx 'html: <p id="p1">Text before</p><p><math id="m1"><mi>ax</mi><mo>+</mo><mn>1</mn></math> after</p>\\n' <<<"$out" ||
  fail "written back: $out"
grep -qx 'undo: 1 redo: 0 modified: 1' <<<"$out" || fail "one undo step: $out"

# The chords: no-break space, en dash, em dash, ellipsis.
out=$("$htcli" edit "$tmp/f.html" math:open:m1 key:ctrl+shift+space key:ctrl+minus key:ctrl+alt+minus \
  key:ctrl+alt+period math:finalize)
grep -q '<mi>&#160;–—…x</mi>\|<mi>&nbsp;–—…x</mi>' <<<"$out" || fail "chords: $out"

# A paste replaces the formula (namespace prefixes gone, no caret until a click); a press in the editor ends it.
out=$("$htcli" edit "$tmp/f.html" math:open:m1 offer:application/mathml+xml="$tmp/p.mml" math:paste math? \
  math:click:300,50 math? click:500,300 math?)
grep -q '^mathedit open=1 .* undo=1 redo=0 caret=-:0 abs=0 .*<mfrac><mi>a</mi><mi>b</mi></mfrac>' <<<"$out" ||
  fail "paste: $out"
grep -q '^mathedit open=1 .* caret=r.0.0:1 abs=3 focus=r.0.0 ' <<<"$out" || fail "click: $out"
grep -qx 'html: <p id="p1">Text before</p><p><math id="m1"><mfrac><mi>a</mi><mi>b</mi></mfrac></math> after</p>\\n' \
  <<<"$out" || fail "press writes back: $out"
[ "$(grep -c '^mathedit open=0' <<<"$out")" = 1 ] || fail "press ends it: $out"

# The band: its top at the formula's bottom less 80, kept between 0 and the editor's height less 160.
[ "$(band 0)" = 0,0,600,160 ] || fail "band at 0"
[ "$(band 100)" = 0,60,600,160 ] || fail "band at 60"
[ "$(band 400)" = 0,260,600,160 ] || fail "band at 260"

# Read-only: keys, paste and the ending change nothing.
out=$("$htcli" edit --set ReadOnly=true "$tmp/f.html" math:open:m1 keys:zz key:Delete key:ctrl+minus \
  key:ctrl+shift+space offer:application/mathml+xml="$tmp/p.mml" math:paste math? math:finalize)
grep -qx 'mathedit open=1 bounds=0,0,600,160 canedit=0 editormode=1 undo=0 redo=0 caret=r.0:1 abs=1 focus=- xml="<math id=\\"m1\\"><mi>x</mi><mo>+</mo><mn>1</mn></math>"' <<<"$out" || fail "read-only: $out"
grep -qx 'undo: 0 redo: 0 modified: 0' <<<"$out" || fail "read-only write-back: $out"

# A reload frees it without writing back.
out=$("$htcli" edit "$tmp/f.html" math:open:m1 keys:q html:'<p>new</p>' math? click:10,10)
grep -qx 'mathedit open=0' <<<"$out" || fail "reload: $out"
grep -qx 'html: <p>new</p>\\n' <<<"$out" || fail "reload html: $out"

# The toolbar: a template cell inserts at the caret as one state and closes its gallery; three character cells insert
# three characters with the gallery left open; a click beside the cells inserts nothing; the sum button twice opens
# and closes its gallery.
printf '<p><math id="m1"><mrow/></math></p>' >"$tmp/e.html"
out=$("$htcli" edit "$tmp/e.html" math:open:m1 toolbar:use:math tb:click:#mfrac 'sub:click:div' math? toolbar? \
  key:ctrl+z math? tb:click:#char sub:click:div sub:click:div sub:click:div math? toolbar? 'sub:click:style' math? \
  tb:click:#msum toolbar? tb:click:#msum toolbar?)
grep -q '^mathedit open=1 .* undo=1 redo=0 caret=r.0.0.0:1 .*<mrow><mfrac><mrow/><mrow/></mfrac></mrow>' <<<"$out" ||
  fail "template: $out"
grep -q '^mathedit open=1 .* undo=0 redo=1 .*<math id=\\"m1\\"><mrow/></math>' <<<"$out" || fail "template undone: $out"
grep -q '^mathedit open=1 .* undo=3 redo=0 .*<mi>±±±</mi>' <<<"$out" || fail "characters: $out"
[ "$(grep -c '<mi>±±±</mi>' <<<"$out")" = 2 ] || fail "beside the cells: $out"
[ "$(grep '^submenu mfrac' <<<"$out" | head -1)" = 'submenu mfrac showing=0' ] || fail "gallery closed: $out"
grep -qx 'submenu char showing=1' <<<"$out" || fail "character gallery open: $out"
[ "$(grep '^submenu msum' <<<"$out" | tr '\n' ' ')" = 'submenu msum showing=1 submenu msum showing=0 ' ] ||
  fail "sum button twice: $out"

# After a paste (no caret) a template click inserts nothing.
out=$("$htcli" edit "$tmp/e.html" math:open:m1 offer:application/mathml+xml="$tmp/p.mml" math:paste toolbar:use:math \
  tb:click:#mfrac 'sub:click:div' math?)
grep -q '^mathedit open=1 .* undo=1 redo=0 caret=-:0 .*<mfrac><mi>a</mi><mi>b</mi></mfrac></math>"$' <<<"$out" ||
  fail "template after paste: $out"

# The equation button: not offered on a formula; its empty formula goes in and opens in the equation editor.
out=$("$htcli" edit "$tmp/f.html" abs:14 toolbar:items:THtEditContextEquation,THtEditContexBold toolbar?)
grep -qx 'item equation THtEditContextEquation active=0' <<<"$out" || fail "equation button: $out"
out=$("$htcli" edit "$tmp/f.html" abs:3 toolbar:items:THtEditContextEquation tb:click:#equation 'sub:click:div' math?)
grep -q '^mathedit open=1 .* undo=0 redo=0 caret=r.0:1 abs=1 focus=r.0 xml="<math><mrow/></math>"' <<<"$out" ||
  fail "equation inserted: $out"
grep -q '^html: <p id="p1">Tex<math><mrow></mrow></math>t before</p>' <<<"$out" || fail "equation html: $out"
grep -qx 'undo: 1 redo: 0 modified: 1' <<<"$out" || fail "equation undo step: $out"

# Without an open equation editor its commands say so.
out=$("$htcli" edit "$tmp/f.html" math:undo)
grep -qx 'error: no equation editor is open' <<<"$out" || fail "none open: $out"
echo ok
