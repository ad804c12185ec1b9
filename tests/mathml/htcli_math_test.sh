#!/usr/bin/env bash
# htcli math from the shell: the report of a laid-out formula, caret walks, edits and their errors, and the usage
# errors of the command. Usage: htcli_math_test.sh HTCLI FIXTURES
set -euo pipefail
htcli=$1
fixtures=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The whole report of a fraction on the test canvas.
expected='xml: <math><mfrac><mi>a</mi><mi>b</mi></mfrac></math>
caret: - 0 0
focus: -
formula 17 67.6 a=0 c=33.8
el r math TMathDocument x=0 y=0 w=17 h=67.6 a=0 c=33.8 ml=0 mr=0 va=m sep=0 font="Arial" 26 -
el r.0 mfrac TMathFracElement x=0 y=0 w=17 h=67.6 a=0 c=33.8 ml=1 mr=1 va=m sep=0 font="Arial" 26 -
el r.0.0 mi TMathTextElement x=1 y=0 w=15 h=31.2 a=20.8 c=15.6 ml=1 mr=1 va=b sep=1 font="Arial" 26 i
el r.0.1 mi TMathTextElement x=1 y=36.4 w=15 h=31.2 a=20.8 c=15.6 ml=1 mr=1 va=b sep=1 font="Arial" 26 i'
out=$("$htcli" math "$fixtures/frac.mml")
[ "$out" = "$expected" ] || fail "frac report: $out"

# Walks both ways with the count of every position.
expected='pos r 1 1
pos r.0.0 1 2
pos r.0.0 2 3
pos r.0.0 3 4
pos r.0.1 1 5
pos r.0.1.0 1 6
pos r.0.1.0 2 7
pos r.0.1.1 1 8
pos r.0.1.1 2 9
pos r.0 2 10
pos r 2 11
pos r 2 11
pos r.0 2 10
pos r.0.1.1 2 9
pos r.0.1.1 1 8
pos r.0.1.0 2 7
pos r.0.1.0 1 6
pos r.0.1 1 5
pos r.0.0 2 3
pos r.0.0 1 2
pos r 1 1'
out=$("$htcli" math "$fixtures/sup_row.mml" walk walk-back)
[ "$(head -n 21 <<<"$out")" = "$expected" ] || fail "walks: $out"
grep -qx 'caret: r 1 1' <<<"$out" || fail "caret after walk-back"

# Fonts: 26, the base of a superscript at 18.72, its script at 13.68; --size sets the root font.
out=$("$htcli" math "$fixtures/sup_row.mml")
grep -q '^el r.0.1.0 mi .* font="Arial" 18.72 i$' <<<"$out" || fail "base font: $out"
grep -q '^el r.0.1.1 mn .* sep=1 font="Arial" 13.68 -$' <<<"$out" || fail "script font: $out"
out=$("$htcli" math "$fixtures/sup_row.mml" --size 13)
grep -q '^el r.0.0 mi .* font="Arial" 13 i$' <<<"$out" || fail "--size 13: $out"

# Moves, counts, placeholders, hits, rectangles and edits; a failed move and a failing operation are reported and
# the next operation runs.
out=$("$htcli" math "$fixtures/tokens.mml" end next to-ph:r abs? abs:2 rect? caret:r.1:2 insert:Z hit:-3,5 \
  delete:r.9 caret:r.1:3 insert-math:'<math><mfrac><mrow/><mrow/></mfrac></math>' to-ph:r caret:r.3:2 bs del)
expected='no-move
ph no
abs 7
rect 14 0 14 31.2
hit r.0 1
error: no element r.9
ph yes
xml: <math><mi>a</mi><mi>bZ</mi><mfrac><mrow/><mrow/></mfrac></math>
caret: r 2 9
focus: -'
[ "$(head -n 10 <<<"$out")" = "$expected" ] || fail "operations: $out"

# Carriage returns and line feeds of the XML are written as \r and \n, so the report stays one line per item.
printf '<?xml version="1.0"?>\n<math><mi>a\nb</mi></math>' >"$dir/lines.mml"
out=$("$htcli" math "$dir/lines.mml")
grep -qxF 'xml: <?xml version="1.0"?>\r\n<math><mi>a\nb</mi></math>' <<<"$out" || fail "line breaks: $out"

# An id names an element; an element its layout did not reach has no font.
printf '<math><mmultiscripts id="m"><mi>X</mi><mi>a</mi><mi>b</mi><mi id="c">c</mi><mi>d</mi></mmultiscripts></math>' \
  >"$dir/ids.mml"
out=$("$htcli" math "$dir/ids.mml" to-start:#m)
grep -qx 'caret: #m 1 2' <<<"$out" || fail "caret by id: $out"
grep -q '^el #c mi TMathTextElement .* font=-$' <<<"$out" || fail "second pair not laid out: $out"

# Malformed and hostile formulas never fail the command.
printf '<math><mi>x</mo><mn>2' >"$dir/bad.mml"
out=$("$htcli" math "$dir/bad.mml" end insert:y)
grep -qx 'xml: <math><mi>xy</mi></math>' <<<"$out" || fail "malformed: $out"

# The GDI+ back-end's fonts lay the same formula out with real glyph widths.
if [ -n "${FONTCONFIG_FILE:-}" ]; then
  out=$("$htcli" math "$fixtures/frac.mml" --canvas gp)
  grep -q '^el r.0.0 mi TMathTextElement x=1 y=0 w=[0-9.]* h=[0-9.]* .* font="Arial" 26 i$' <<<"$out" || fail "gp: $out"
fi

# --log: one paint on the test canvas after the report, in the canvas notation; --color, --focus and --editor-mode
# set what it paints with.
out=$("$htcli" math "$fixtures/frac.mml" --log --color '#ffff0000' --focus r.0.1)
expected='DrawString "a" 2,0,17,31.2 font("Arial",26,2) style(Color=#ffff0000) 1 1
FillRectangle brush(#ffeeeefa) 1 36.4 15 31.2
DrawString "b" 2,36.4,17,67.6 font("Arial",26,2) style(Color=#ffff0000) 1 1
SetSmoothingMode 0
DrawLine pen(#ffff0000,1) 1 34.5 16 34.5
SetSmoothingMode 1'
grep -qx 'focus: r.0.1' <<<"$out" || fail "focus: $out"
[ "$(tail -n 6 <<<"$out")" = "$expected" ] || fail "paint log: $out"
out=$("$htcli" math "$fixtures/empty.mml" --log)
grep -qx 'DrawRectangle pen(#aa000000,1,Style=hpsDot) 4 4 18 18' <<<"$out" || fail "empty row: $out"
out=$("$htcli" math "$fixtures/empty.mml" --log --editor-mode)
grep -qx 'DrawRectangle pen(#aa000000,1,Style=hpsDot) 0 0 26 26' <<<"$out" || fail "editor mode: $out"

# htcli replaced and paint show math elements as formulas (on the test canvas): a row per math element (none of its
# own for one inside another), and the formula's calls in the paint.
printf '<p style="font-size: 20px">a <math id="m"><mfrac><mi>x</mi><mi>y</mi></mfrac><math id="n"><mi>z</mi></math>'\
'</math> b</p>' >"$dir/nested.html"
out=$("$htcli" replaced "$dir/nested.html")
grep -qx 'math#m formula=[0-9.]*,52 font=20 w=[0-9]* h=52' <<<"$out" || fail "replaced row: $out"
grep -qx 'math#n formula=- w=0 h=0' <<<"$out" || fail "nested row: $out"
out=$("$htcli" paint "$dir/nested.html")
grep -q '^DrawString "x" .* font("Arial",20,2)' <<<"$out" || fail "paint: $out"
grep -q '^DrawLine pen(#ff000000,1) ' <<<"$out" || fail "paint bar: $out"

if [ -n "${FONTCONFIG_FILE:-}" ]; then
  # --png: the formula on white, its size rounded up and 4 pixels on each side.
  out=$("$htcli" math "$fixtures/frac.mml" --png "$dir/frac.png")
  read -r w h < <(sed -n 's/^formula \([0-9.]*\) \([0-9.]*\) .*/\1 \2/p' <<<"$out")
  want=$(python3 -c "import math; print(math.ceil($w) + 8, math.ceil($h) + 8)")
  got=$(python3 -c "import struct; d = open('$dir/frac.png', 'rb').read(24); print(*struct.unpack('>II', d[16:24]))")
  [ "$got" = "$want" ] || fail "picture size $got, formula $w x $h"
  # A math element's box in a rendered document is the formula's rounded size at the element's font size.
  printf '<p style="font-size: 20px; margin: 0">a <math id="m">%s</math> b</p>' \
    "$(sed 's/^<math>//; s/<\/math>$//' "$fixtures/quadratic.mml")" >"$dir/doc.html"
  boxes=$("$htcli" render "$dir/doc.html" "$dir/doc.png" --width 400 --boxes)
  read -r _ l t r b <<<"$(grep '^#m ' <<<"$boxes")"
  out=$("$htcli" math "$fixtures/quadratic.mml" --canvas gp --size 20)
  read -r w h < <(sed -n 's/^formula \([0-9.]*\) \([0-9.]*\) .*/\1 \2/p' <<<"$out")
  want=$(python3 -c "print(round($w), round($h))")
  [ "$((r - l)) $((b - t))" = "$want" ] || fail "render box $l $t $r $b, formula $w x $h"
fi

# Usage errors: exit status 1 and one line on stderr.
for args in "" "$fixtures/frac.mml bogus" "$fixtures/frac.mml --size 0" "$fixtures/frac.mml --canvas d2d" \
  "$fixtures/frac.mml --color red" "$fixtures/frac.mml --png" "$dir/missing.mml"; do
  # shellcheck disable=SC2086
  if "$htcli" math $args >/dev/null 2>"$dir/err.txt"; then fail "math $args succeeded"; fi
  [ "$(wc -l <"$dir/err.txt")" -ge 1 ] || fail "no message for math $args"
done
echo "htcli math: all cases pass"
