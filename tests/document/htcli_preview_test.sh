#!/usr/bin/env bash
# htcli preview: a document paged on default pages by the recording canvas over the test canvas, then the preview
# page of its pages (seven pages: six to a sheet makes two sheets, the second naming pages 6 to 11).
# Usage: htcli_preview_test.sh HTCLI
set -euo pipefail
htcli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

{
  echo "<html><body>"
  for i in 1 2 3 4 5 6 7; do echo "<p style=\"page-break-before: always\">Page $i</p>"; done
  echo "</body></html>"
} >"$dir/seven.html"

"$htcli" preview "$dir/seven.html" 100 2 3 >"$dir/six"
[ "$(grep -o '<div id="page[0-9]*" class="page" page="[0-9]*">' "$dir/six" | wc -l)" = 2 ] ||
  fail "six to a sheet: $(grep -o '<div id="page[^>]*>' "$dir/six")"
second=$(sed 's/.*<div id="page2"//' "$dir/six")
for i in 6 7 8 9 10 11; do grep -q "src=\"$i\"" <<<"$second" || fail "the second sheet does not name page $i"; done
! grep -q 'src="12"' "$dir/six" || fail "a third sheet's page"
grep -q '<style> body {margin: 18px 12px} .page {width: 1123px; height: 794px; margin: 12px 12px; }' "$dir/six" ||
  fail "head at 100%: $(head -c 120 "$dir/six")"

"$htcli" preview "$dir/seven.html" 25 1 1 --column >"$dir/one"
grep -q 'body {margin: 6px 4px} .page {width: 198px; height: 281px; margin: 4px 4px; }' "$dir/one" || fail "zoom 25"
grep -q '<body class="column">' "$dir/one" || fail "--column"
[ "$(grep -o '<div class="page" id="page[0-9]*"' "$dir/one" | wc -l)" = 7 ] || fail "one page to a sheet"

"$htcli" preview "$dir/seven.html" 100 3 3 >"$dir/none"
! grep -q '<img' "$dir/none" || fail "three by three has pages"
grep -q '<div id="container" class="sortable"></div>$' "$dir/none" || fail "three by three: $(cat "$dir/none")"

for bad in "100 2" "x 1 1" "0 1 1" "100 1 1 --row"; do
  # shellcheck disable=SC2086
  if "$htcli" preview "$dir/seven.html" $bad >/dev/null 2>&1; then fail "accepted $bad"; fi
done
echo ok
