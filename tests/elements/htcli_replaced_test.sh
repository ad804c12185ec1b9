#!/usr/bin/env bash
# htcli replaced on the hand-made fixtures of tests/data/replaced, on the test canvas: picture sizes from the file and
# the CSS, a missing picture, an embedded picture written back, an SVG picture with text, a resize, and frames that
# include themselves, each other or a long chain.
# With "display" as third argument: the pictures, the frames and the editor-mode placeholder with --gtk in the viewer
# control on the display (the nested documents paint onto the window).
# Usage: htcli_replaced_test.sh HTCLI DATA_DIR [display]
set -euo pipefail
htcli=$1
data=$2
mode=${3:-headless}
fail() { echo "FAIL: $*" >&2; exit 1; }
# The body's HTML: from the "html: " line to the end (it spans lines).
html() { echo "$out" | sed -n '/^html: /,$p'; }
row() { grep -qxF -- "$1" <<<"$out" || fail "expected row: $1
got:
$out"; }

if [ "$mode" = display ]; then
  out=$("$htcli" replaced "$data/images.html" --gtk)
  row 'img#wide state=2 w=50 h=25 src="wide.png"'
  row 'img#gone state=- w=16 h=16 src="missing.png"'
  row 'img#inline state=2 w=3 h=2 src=""'
  row 'img#svg state=2 w=20 h=10 src=""'
  out=$("$htcli" replaced "$data/frames.html" --gtk)
  row 'iframe#own nested=0 w=200 h=100'
  row 'iframe#ping nested=2 w=200 h=100'
  row 'iframe#chain nested=4 w=200 h=100'
  out=$("$htcli" replaced "$data/editor.html" --gtk --editor)
  row 'iframe#f nested=0 w=300 h=150'
  echo ok
  exit 0
fi

out=$("$htcli" replaced "$data/images.html")
row 'img#wide state=2 w=50 h=25 src="wide.png"'
row 'img#capped state=2 w=80 h=40 src="wide.png"'
row 'img#sized state=2 w=40 h=30 src="wide.png"'
row 'img#gone state=- w=16 h=16 src="missing.png"'
row 'img#inline state=2 w=3 h=2 src=""'
# The percent-escaped name is read as the file it names; the attribute stays as written.
row 'img#spaced state=2 w=200 h=100 src="wi%64e.png"'
# An SVG data URL holding text: a recorded picture, measured on the test canvas and sized from its own attributes.
row 'img#svg state=2 w=20 h=10 src=""'
inline=$(grep -o 'data:image/png;base64,[A-Za-z0-9+/=]*' "$data/images.html")
grep -qF "src=\"$inline\"" <<<"$(html)" || fail "embedded picture written back: $out"

# A resize of the 50 px picture's width: both attributes and both declarations (the height as it stands).
out=$("$htcli" replaced "$data/images.html" resize:wide:100:0)
row 'img#wide state=2 w=100 h=25 src="wide.png"'
grep -Eq '<img height="25" id="wide" [^>]*width="100"' <<<"$(html)" || fail "height attribute: $out"
grep -Eq '<img [^>]*id="wide"[^>]*style="width:100px;height:25px;"' <<<"$(html)" ||
  fail "declarations: $out"

# Frames: its own file is not loaded, two files showing each other stop, a chain stops four documents down.
out=$("$htcli" replaced "$data/frames.html")
row 'iframe#own nested=0 w=200 h=100'
row 'iframe#ping nested=2 w=200 h=100'
row 'iframe#chain nested=4 w=200 h=100'

# Editor mode: the placeholder with the frame's size instead of its document.
out=$("$htcli" replaced "$data/editor.html" --editor --log)
row 'iframe#f nested=0 w=300 h=150'
grep -q '^DrawString "IFRAME 300x150"' <<<"$out" || fail "editor placeholder: $out"

# Usage errors.
if "$htcli" replaced "$data/images.html" bogus:1 2>/dev/null; then fail "unknown operation accepted"; fi
if "$htcli" replaced "$data/images.html" resize:wide:x:1 2>/dev/null; then fail "bad size accepted"; fi
if "$htcli" replaced "$data/images.html" resize:nobody:1:1 2>/dev/null; then fail "unknown element accepted"; fi
echo ok
