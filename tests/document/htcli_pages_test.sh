#!/usr/bin/env bash
# htcli pages on hand-made fixtures: the @page size turned to landscape, a running heading raising the top margin
# with the page count written into it, a section turning the next page, content shrunk to fit one page, the
# caller's size, the Direct2D back-end's pages beside the GDI+ back-end's, and the usage errors.
# Usage: htcli_pages_test.sh HTCLI DATA_DIR
set -euo pipefail
htcli=$1
data=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

check() {
  local name=$1
  shift
  local out
  out=$("$htcli" pages "$data/$name.html" "$@")
  [ "$out" = "$(cat "$data/$name.expected")" ] || fail "$name $*: $out"
}
check a4_landscape
check running_heading
check sections
check fit --fit

out=$("$htcli" pages "$data/fit.html" --size 100,100)
[ "$(echo "$out" | head -1)" = 'page 1 100x100 378x378 portrait margins 15,15,15,15' ] || fail "caller's size: $out"
[ "$(echo "$out" | tail -1)" = 'pages 6 zoom 1' ] || fail "caller's size, pages: $out"

# The Direct2D back-end's print canvas pages as the GDI+ one does: the same sizes, margins and text per page.
for name in a4_landscape running_heading sections; do
  gp=$("$htcli" pages "$data/$name.html" --canvas gp)
  d2d=$("$htcli" pages "$data/$name.html" --canvas d2d)
  [ "$gp" = "$d2d" ] || fail "$name on d2d: $d2d; on gp: $gp"
done

if "$htcli" pages "$data/fit.html" --size 100 2>/dev/null; then fail "a size without a height is refused"; fi
if "$htcli" pages "$data/fit.html" --canvas nope 2>/dev/null; then fail "an unknown canvas is refused"; fi
echo ok
