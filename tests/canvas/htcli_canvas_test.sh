#!/usr/bin/env bash
# htcli split, canvas, meta and hasfont from the shell: the run table of a short text, a script logged and its log
# read back unchanged, paged output, refused scripts, recorded and streamed pictures, and the installed-font test.
# Usage: htcli_canvas_test.sh HTCLI
set -euo pipefail
htcli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

expected='1 1 bdLTR - "a"
2 1 bdNeutral trfBreakAfter ","
3 1 bdNeutral trfSpace,trfBlank,trfBreakBefore,trfBreakAfter " "
4 1 bdLTR - "b"'
[ "$("$htcli" split "a, b")" = "$expected" ] || fail "split a, b: $("$htcli" split "a, b")"
expected='1 2 bdLTR - 16 "ab"
3 1 bdNeutral trfSpace,trfBlank,trfBreakBefore,trfBreakAfter 8 " "
4 1 bdLTR trfBreakBefore,trfBreakAfter 16 "中"
5 1 bdNeutral trfSpace,trfBlank,trfBreakBefore,trfBreakAfter,trfLineBreak 8 "\n"'
[ "$("$htcli" split --height 16 "$(printf 'ab 中\n.')" | head -4)" = "$expected" ] || fail "split --height"

cat >"$dir/script.txt" <<'SCRIPT'
# a paged drawing
BeginScene scene(0,0,800,600)
BeginPaging 297 210 96
SaveState
ScaleTransform 2 2
DrawArc pen(#ff0000ff,1.5,Style=hpsDash) 0 0 100 50 0 90
Clear #ffffffff
DrawString "Hello, \"world\"" 10,10,200,30 font("Arial",16,1) style(Color=#ff000000,LetterSpacing=.5) 1 -1
NewPage coPortrait
RestoreState
EndPaging
EndScene
SCRIPT
"$htcli" canvas "$dir/script.txt" >"$dir/log1.txt"
expected='BeginScene scene(0,0,800,600)
BeginPaging 297 210 96
SaveState
MatrixTransform matrix(2,0,0,2,0,0) 1
DrawPath pen(#ff0000ff,1.5,Style=hpsDash) path("M100 25A50 25 0 0 1 50 50 ")
FillRectangle brush(#ffffffff) 0 0 400 300
DrawString "Hello, \"world\"" 10,10,200,30 font("Arial",16,1) style(LetterSpacing=.5,Color=#ff000000) 1 -1
NewPage coPortrait
RestoreState
EndPaging
EndScene
paging 210x297 794x1123
page 1 297x210 1123x794 coLandscape
page 2 210x297 794x1123 coPortrait'
[ "$(cat "$dir/log1.txt")" = "$expected" ] || fail "canvas log: $(cat "$dir/log1.txt")"
"$htcli" canvas - <"$dir/log1.txt" >"$dir/log2.txt"
cmp -s "$dir/log1.txt" "$dir/log2.txt" || fail "the log read back differs: $(diff "$dir/log1.txt" "$dir/log2.txt")"

# An image file names its size through the test image.
printf '\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x01\x00\x00\x00\x00\x40\x08\x06' >"$dir/p.png"
[ "$(echo "DrawImage image(File=\"$dir/p.png\") 0,0,1,1 1" | "$htcli" canvas -)" = \
  'DrawImage image(256,64,Loaded=1,Kind=4) 0,0,1,1 1' ] || fail "image file"

# A script that cannot be read: one line on stderr naming the line, exit status 1, nothing on stdout.
printf 'SaveState\nDrawLine pen(#ff000000,1) 0 0 1\n' >"$dir/bad.txt"
if "$htcli" canvas "$dir/bad.txt" >"$dir/out.txt" 2>"$dir/err.txt"; then fail "bad script accepted"; fi
[ "$(cat "$dir/err.txt")" = "line 2: expected a number at column 32" ] || fail "message: $(cat "$dir/err.txt")"
[ ! -s "$dir/out.txt" ] || fail "output for a bad script"

# A script drawn directly and through a recording canvas gives the same drawing calls, replayed on a canvas of the
# recording classes and on one of other classes; its stream read back gives them again (links and shadows are not
# in the stream).
cat >"$dir/recorded.txt" <<SCRIPT
BeginScene scene(0,0,800,600)
SaveState
MatrixTransform matrix(2,0,0,2,5,5) 1
IntersectClip 0,0,400,300
IntersectClip path("M0 0L10 0L10 10Z")
DrawPath pen(#ff0000ff,1.5,Style=hpsDash) path("M0 0L100 50")
FillPath brush(#80ff0000) path("M0 0L10 0L10 10Z",FillModeWinding=1)
DrawLine pen(#ff00ff00,2,Style=hpsDash,Dashes=[2;1]) 0 0 50 50
FillEllipse brush(#ff0000ff) 1 2 3 4
DrawEllipse pen(#ff000000,1) 1 2 3 4
FillRectangle brush(#ff112233) 5 5 10 10
DrawRectangle pen(#ff445566,3,Style=hpsDot) 5 5 10 10
FillRoundRect brush(#ff112233) 0,0,20,20 4 4
RoundRect pen(#ff000000,1) 0,0,20,20 4 4
DrawString "Hello" 10,10,200,30 font("Arial",16,1) style(Color=#ff000000) 1 5
DrawImage image(File="$dir/p.png") 0,0,10,10 1
RestoreState
DrawLink 0,0,10,10 "http://x" 0
DrawShadow nil shadow(0,0,300,300,Blur=2,Color=#ff000000)
EndScene
SCRIPT
"$htcli" canvas "$dir/recorded.txt" | grep -v Scene >"$dir/direct.txt"
[ "$(wc -l <"$dir/direct.txt")" -eq 18 ] || fail "direct log: $(cat "$dir/direct.txt")"
"$htcli" canvas --record --stream "$dir/picture.bin" "$dir/recorded.txt" >"$dir/replayed.txt"
cmp -s "$dir/direct.txt" "$dir/replayed.txt" || fail "recorded: $(diff "$dir/direct.txt" "$dir/replayed.txt")"
"$htcli" canvas --record --convert "$dir/recorded.txt" >"$dir/converted.txt"
cmp -s "$dir/direct.txt" "$dir/converted.txt" || fail "converted: $(diff "$dir/direct.txt" "$dir/converted.txt")"
grep -v -e DrawLink -e DrawShadow "$dir/direct.txt" >"$dir/kept.txt"
"$htcli" meta "$dir/picture.bin" >"$dir/loaded.txt"
cmp -s "$dir/kept.txt" "$dir/loaded.txt" || fail "stream: $(diff "$dir/kept.txt" "$dir/loaded.txt")"
[ "$("$htcli" meta --opacity .5 "$dir/picture.bin" | sed -n 6p)" = 'FillPath brush(#40ff0000) path("M0 0h10 v10 z",FillModeWinding=1)' ] ||
  fail "meta --opacity"
# Pages: each page's list replayed after its line; the portable bodies with --base.
printf 'BeginPaging 210 297 96
DrawRectangle pen(#ff000000,1) 0 0 5 5
NewPage coLandscape
DrawWavyLine 0 5 10 5 pen(#ff000000,1)
EndPaging
' >"$dir/paged.txt"
expected='page 1 794x1123
DrawRectangle pen(#ff000000,1) 0 0 5 5
page 2 1123x794
DrawPath pen(#ff000000,1) path("M0 6l3 -2 3 2 3 -2 ")'
[ "$("$htcli" canvas --record "$dir/paged.txt")" = "$expected" ] || fail "paged record: $("$htcli" canvas --record "$dir/paged.txt")"
[ "$(echo 'RoundRect pen(#ff000000,1) 0,0,100,50 60 10' | "$htcli" canvas --base -)" = 'DrawEllipse pen(#ff000000,1) 0 0 100 50' ] ||
  fail "canvas --base"
if "$htcli" canvas --opacity .5 "$dir/paged.txt" >/dev/null 2>&1; then fail "--opacity without --record accepted"; fi
head -c 7 "$dir/picture.bin" >"$dir/cut.bin"
if "$htcli" meta "$dir/cut.bin" >/dev/null 2>"$dir/err.txt"; then fail "a cut stream accepted"; fi
[ -s "$dir/err.txt" ] || fail "no message for a cut stream"

[ "$("$htcli" hasfont "Times New Roman Bold")" = yes ] || fail "hasfont Times New Roman Bold"
[ "$("$htcli" hasfont Verdana)" = no ] || fail "hasfont Verdana"
echo "htcli canvas, meta, split, hasfont: ok"
