#!/usr/bin/env bash
# htcli svg on the fixtures of tests/data/svg: the picture's size and statistics, the PNG it writes (a toolbar icon
# as one-pixel rows of windowtext), the refusal of a picture beyond the pixel limit, hostile markup, and inline svg
# reaching htcli render, paint and elements-at.
# Usage: htcli_svg_test.sh HTCLI DATA_DIR
set -euo pipefail
htcli=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
row() { grep -qxF -- "$1" <<<"$out" || fail "expected row: $1
got:
$out"; }

out=$("$htcli" svg "$data/icon_lines.svg" "$work/icon.png")
row 'size 14 14'
row 'stats primitives=1 polygons=0 paths=1 texts=0 points=10'
[ -s "$work/icon.png" ] || fail "no PNG written"
# The icon's pixels: whole rows of opaque black, nothing grey, the rest transparent (PNG rows read back by python).
python3 - "$work/icon.png" "$(dirname "$0")/../../backends" <<'PY' || fail "the icon is not crisp rows of windowtext"
import sys
sys.path.insert(0, sys.argv[2])
from png_rows import read_png_rgba
rows = read_png_rgba(open(sys.argv[1], "rb").read())
h, w = len(rows), len(rows[0])
painted = {y for y in range(h) for x in range(w) if rows[y][x][3]}
for y in range(h):
    for x in range(w):
        px = rows[y][x]
        assert px[3] in (0, 255), "grey pixel %r at %d,%d" % (px, x, y)
        if px[3]:
            assert px[:3] == (0, 0, 0), "not windowtext at %d,%d" % (x, y)
assert painted == {3, 6, 9, 12}, painted
PY

out=$("$htcli" svg "$data/shapes.svg" "$work/shapes.png" --scale 2)
row 'size 120 80'
row 'stats primitives=4 polygons=0 paths=1 texts=0 points=4'

# Beyond the pixel limit: an error, exit 1, no file.
set +e
out=$("$htcli" svg "$data/shapes.svg" "$work/huge.png" --scale 1000)
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "a huge picture exited $rc"
grep -q '^error: ' <<<"$out" || fail "no error line: $out"
[ ! -e "$work/huge.png" ] || fail "a huge picture was written"

# Hostile markup renders, and stays inside its box.
out=$("$htcli" svg "$data/hostile.svg" "$work/hostile.png")
row 'size 20 20'

# Inline svg through the document commands.
out=$("$htcli" render "$data/inline.html" "$work/inline.png" --boxes)
grep -q '^#icon ' <<<"$out" || fail "render gave no box for the icon: $out"
grep -q '^#big ' <<<"$out" || fail "render gave no box for the big svg: $out"
out=$("$htcli" paint "$data/inline.html")
row 'DrawPath pen(#ff000000,1) path("M0 3h14 M0 6h8 ",FillModeWinding=1)'
row 'FillRectangle brush(#ffff0000) 2 2 6 6'
out=$("$htcli" elements-at "$data/inline.html" 120 40)
row 'rect#box'
row 'svg#big'
# Reuse that loops, and dx lists longer and shorter than their text, on the cairo canvas (under the sanitizers in CI).
out=$("$htcli" svg "$data/reuse_and_text.svg" "$work/reuse.png" --scale 2)
row 'size 120 60'
row 'stats primitives=9 polygons=0 paths=0 texts=2 points=0'

# Paint servers, use, text and foreignObject through the test canvas log.
out=$("$htcli" paint "$data/paint_servers.html")
row 'FillRectangle brush(#00000000,Kind=hbGradient,Angle=90,GradientRect=10,50,110,50,FillRect=10,10,110,50,GradientColors=[#ffff0000;#ff0000ff],GradientPositions=[0;1]) 10 10 100 40'
row 'FillRectangle brush(#00000000,Kind=hbRadial,CX=50,CY=70,FX=50,FY=70,Radius=50,GradientColors=[#ffffffff;#ff000080],GradientPositions=[0;1]) 0 50 100 40'
row 'MatrixTransform matrix(1,0,0,1,10,0) 1'
row 'FillEllipse brush(#ff008000) 145 15 10 10'
grep -q '^DrawStringEx "Hello" -10,7.2,30,26.4 ' <<<"$out" || fail "no text at the anchor: $out"
row 'FillRectangle brush(#ffff0000) 120 40 20 10'
echo "htcli svg: ok"
