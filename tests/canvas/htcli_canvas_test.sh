#!/usr/bin/env bash
# htcli split, canvas and hasfont from the shell: the run table of a short text, a script logged and its log read
# back unchanged, paged output, refused scripts, and the installed-font test.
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

[ "$("$htcli" hasfont "Times New Roman Bold")" = yes ] || fail "hasfont Times New Roman Bold"
[ "$("$htcli" hasfont Verdana)" = no ] || fail "hasfont Verdana"
echo "htcli canvas, split, hasfont: ok"
