#!/usr/bin/env bash
# htcli save, the document editing options of htcli doc and htcli css-properties as scripts and people use them:
# every writer byte for byte against the committed files, the local copy with its side folder, and the property
# table as well-formed XML sorted by name.
set -euo pipefail
htcli=$(realpath "$1")
data=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Writers: MODE and the committed file it must produce.
while read -r mode expected; do
  out="$tmp/out-${mode//:/_}.html"
  "$htcli" save "$data/accents.html" "$out" "$mode" || fail "save $mode"
  cmp -s "$out" "$data/$expected" || fail "save $mode differs from $expected"
  # Each reads back through the file reader.
  read_back=$("$htcli" doc "$out" --load) || fail "doc --load of $mode"
  grep -q '^encoding: he' <<<"$read_back" || fail "doc --load of $mode"
done <<'CASES'
utf8 accents.utf8.html
utf16 accents.utf16.html
ansi accents.ansi.html
ansi:1251 accents.cp1251.html
encoded accents.encoded.html
stream:utf8 accents.utf8.html
stream:utf16 accents.utf16.html
stream:ansi accents.ansi.html
stream:encoded accents.encoded.html
CASES

read_back=$("$htcli" doc "$tmp/out-utf16.html" --load) || fail "UTF-16 file read back"
grep -qx 'encoding: heUTF16' <<<"$read_back" || fail "UTF-16 file read back"
printf '<p>caf\xc3\xa9</p>' > "$tmp/plain.html"
read_back=$("$htcli" doc "$tmp/plain.html" --load) || fail "file without a mark"
grep -qx 'encoding: heDefault' <<<"$read_back" || fail "file without a mark"
grep -q $'caf\xc3\xa9' <<<"$read_back" || fail "UTF-8 file without a mark"

# Bad modes and code pages are usage errors; nothing is written.
for mode in bogus ansi:x ansi:0 stream:bogus; do
  if "$htcli" save "$data/accents.html" "$tmp/bad.html" "$mode" 2>/dev/null; then fail "mode $mode accepted"; fi
done
[ ! -e "$tmp/bad.html" ] || fail "a refused save wrote a file"

# The local copy: the sheet and the picture in the side folder; the alternate sheet, a sheet outside the page's
# folder and pictures that cannot be read (a name from the root, a missing file) keep their references.
cp "$data/local/page.html" "$tmp/page.html"
mkdir -p "$tmp/css"
cp "$data/local/css/"*.css "$tmp/css/"
cp "$data/local/pic.png" "$tmp/pic.png"
mkdir "$tmp/saved"
(cd "$tmp" && "$htcli" save page.html saved/copy.html local) || fail "save local"
side="$tmp/saved/copy.html.files"
cmp -s "$side/css_site.css" <(printf '\xef\xbb\xbfp { color: green }\n') || fail "linked sheet copy"
cmp -s "$side/pic.png" "$data/local/pic.png" || fail "picture copy"
[ "$(ls "$side" | wc -l)" -eq 2 ] || fail "side folder holds $(ls "$side")"
page=$(cat "$tmp/saved/copy.html")
for want in 'href="copy.html.files/css_site.css"' 'href="css/alt.css"' 'href="../../outside.css"' \
  'src="copy.html.files/pic.png"' 'src="/pic.png"' 'src="missing.png"'; do
  [[ $page == *"$want"* ]] || fail "saved page lacks $want"
done

# doc's editing options, applied in their fixed order.
printf '<html><body><table><tr><td width="40" id="c">x</td></tr></table></body></html>' > "$tmp/attrs.html"
got=$("$htcli" doc "$tmp/attrs.html" --head --add-style 'p{color:red}' --add-script 'a<b' --convert-attrs \
  --formatted 2)
[[ $got == *'<head><style>p{color:red}</style><script>a<b</script></head>'* ]] || fail "head edits: $got"
[[ $got == *'<td id="c" style="width:40;">'* ]] || fail "converted attributes: $got"
[[ $got == *$'\nformatted: "'* ]] || fail "formatted line: $got"

# The property table: well-formed XML, rows sorted by name.
"$htcli" css-properties > "$tmp/props.xml"
"$htcli" xml "$tmp/props.xml" > /dev/null || fail "css-properties is not well-formed XML"
grep -o '<tr name="[^"]*"' "$tmp/props.xml" | sed 's/<tr name="//; s/"$//' > "$tmp/names"
[ "$(wc -l < "$tmp/names")" -gt 100 ] || fail "too few properties"
LC_ALL=C sort -c "$tmp/names" || fail "rows not sorted by name"
echo ok
