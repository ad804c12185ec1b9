#!/usr/bin/env bash
# htcli print on a display: a document printed into a PDF through the print dialog's file output. Each page keeps
# its own size and orientation in one file, its text is drawn (poppler draws and reads it back), and a page range
# and copies choose what is printed.
# With CANVAS (gp, gdi or d2d) the documents are shown and printed on that canvas. Pictures and web fonts reach the
# PDF, and a gradient runs the way CSS says.
# Usage: htcli_print_test.sh HTCLI FONTS_CONF [CANVAS]
set -euo pipefail
htcli_bin=$1
export FONTCONFIG_FILE=$2
canvas=${3:-gp}
htcli() { "$htcli_bin" "$@" --canvas "$canvas"; }
htcli=htcli
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || fail "no display"

# Page sizes in points, one "W H" line per page.
sizes() { pdfinfo -f 1 -l 1000 "$1" | sed -n 's/^Page *[0-9]* size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1 \2/p'; }
near() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; exit !(d < 1 && d > -1) }'; }
# Dark pixels of page N as poppler draws it in grey at 24 dpi.
dark() {
  pdftoppm -gray -r 24 -f "$2" -l "$2" -singlefile "$1" "$dir/page"
  python3 - "$dir/page.pgm" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
fields, at = [], 0
while len(fields) < 4:
    while data[at:at + 1].isspace(): at += 1
    if data[at:at + 1] == b'#':
        at = data.index(b'\n', at)
        continue
    end = at
    while not data[end:end + 1].isspace(): end += 1
    fields.append(data[at:end]); at = end
print(sum(1 for b in data[at + 1:] if b < 128))
PY
}

cat >"$dir/two.html" <<'HTML'
<html><body style="font: 24px 'DejaVu Sans'">
<doc-section size="A4"></doc-section>
<p>Upright page</p>
<doc-section size="A4 landscape"></doc-section>
<p style="page-break-before: always">Turned page</p>
</body></html>
HTML
"$htcli" print "$dir/two.html" "$dir/two.pdf" >"$dir/out" || fail "print: $(cat "$dir/out")"
[ "$(cat "$dir/out")" = "pages 2" ] || fail "print said $(cat "$dir/out")"
mapfile -t pages < <(sizes "$dir/two.pdf")
[ "${#pages[@]}" = 2 ] || fail "${#pages[@]} pages: ${pages[*]}"
read -r w h <<<"${pages[0]}"
near "$w" 595.28 && near "$h" 841.89 || fail "page 1 is $w x $h"
read -r w h <<<"${pages[1]}"
near "$w" 841.89 && near "$h" 595.28 || fail "page 2 is $w x $h"
for n in 1 2; do
  [ "$(dark "$dir/two.pdf" $n)" -gt 20 ] || fail "page $n shows no text"
done
text=$(pdftotext -layout "$dir/two.pdf" -)
grep -q "Upright page" <<<"$text" || fail "text of page 1: $text"
grep -q "Turned page" <<<"$text" || fail "text of page 2: $text"

{
  echo "<html><body>"
  for i in 1 2 3 4 5; do echo "<p style=\"page-break-before: always\">Page $i</p>"; done
  echo "</body></html>"
} >"$dir/five.html"
"$htcli" print "$dir/five.html" "$dir/all.pdf" >/dev/null
[ "$(sizes "$dir/all.pdf" | wc -l)" = 5 ] || fail "five pages gave $(sizes "$dir/all.pdf" | wc -l)"
"$htcli" print "$dir/five.html" "$dir/range.pdf" --from 2 --to 3 >/dev/null
[ "$(sizes "$dir/range.pdf" | wc -l)" = 2 ] || fail "--from 2 --to 3 gave $(sizes "$dir/range.pdf" | wc -l) pages"
text=$(pdftotext "$dir/range.pdf" -)
grep -q "Page 2" <<<"$text" && grep -q "Page 3" <<<"$text" || fail "range text: $text"
! grep -q "Page 1\|Page 4" <<<"$text" || fail "range printed other pages: $text"
"$htcli" print "$dir/five.html" "$dir/copies.pdf" --from 5 --to 5 --copies 3 >/dev/null
[ "$(sizes "$dir/copies.pdf" | wc -l)" = 3 ] || fail "three copies of one page"

# Bad arguments are refused before anything is printed.
for bad in "--from 2" "--from 0 --to 1" "--copies x" "--what 1"; do
  # shellcheck disable=SC2086
  if "$htcli" print "$dir/five.html" "$dir/bad.pdf" $bad 2>/dev/null; then fail "accepted $bad"; fi
done
[ ! -e "$dir/bad.pdf" ] || fail "a refused command wrote a file"

# A picture, a web font (a font file beside the document, under a family name nothing else has) and a gradient.
cp "$(dirname "$0")/../data/replaced/wide.png" "$dir/wide.png"
cp /usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf "$dir/webby.ttf"
cat >"$dir/media.html" <<'HTML'
<html><head><style>@font-face { font-family: "Webby"; src: url("webby.ttf"); }</style></head>
<body style="margin: 0; font: 24px 'DejaVu Sans'">
<div style="width: 400px; height: 100px; background: linear-gradient(to right, #000000, #ffffff)"></div>
<p style="font-family: Webby">Web font text</p>
<img src="wide.png">
</body></html>
HTML
"$htcli" print "$dir/media.html" "$dir/media.pdf" >/dev/null
images=$(pdfimages -list "$dir/media.pdf" | awk 'NR > 2 { print $4 "x" $5 }')
[ "$images" = "200x100" ] || fail "pictures in the PDF: $images"
fonts=$(pdffonts "$dir/media.pdf")
grep -q "DejaVuSerif-Bold" <<<"$fonts" || fail "the web font is not in the PDF: $fonts"
grep -q "Web font text" <<<"$(pdftotext "$dir/media.pdf" -)" || fail "the web font's text is missing"
# Grey levels along the middle of the gradient at 96 dpi (inside the page's margins): dark on the left, light on the
# right, rising.
pdftoppm -gray -r 96 -f 1 -l 1 -singlefile "$dir/media.pdf" "$dir/grad"
python3 - "$dir/grad.pgm" <<'PY' || fail "the gradient does not run left to right"
import sys
data = open(sys.argv[1], 'rb').read()
fields, at = [], 0
while len(fields) < 4:
    while data[at:at + 1].isspace(): at += 1
    end = at
    while not data[end:end + 1].isspace(): end += 1
    fields.append(data[at:end]); at = end
w = int(fields[1]); pixels = data[at + 1:]
row = [pixels[60 * w + x] for x in (60, 100, 200, 300, 380)]
sys.exit(0 if row[0] < 60 and row[-1] > 200 and row == sorted(row) and len(set(row)) == 5 else 1)
PY
echo ok
