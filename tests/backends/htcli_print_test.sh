#!/usr/bin/env bash
# htcli print on a display: a document printed into a PDF through the print dialog's file output. Each page keeps
# its own size and orientation in one file, its text is drawn (poppler draws and reads it back), and a page range
# and copies choose what is printed.
# Usage: htcli_print_test.sh HTCLI FONTS_CONF
set -euo pipefail
htcli=$1
export FONTCONFIG_FILE=$2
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
echo ok
