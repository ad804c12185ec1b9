#!/usr/bin/env bash
# htcli edit and the block, border and text-style items: a toolbar filled by their class names, alignment shown and
# set, a spacing choice as one undo step, the list gallery previewed and closed, a text style previewed then closed,
# and the border panel writing the side clicked.
# Usage: htcli_formatting_toolbar_test.sh HTCLI   (needs a display)
set -euo pipefail
htcli=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '<p>one two</p><ul><li>x</li></ul>' >"$tmp/a.html"

# Right alignment: the right button alone is active; spacing 1,15 writes 1.38 and the face shows 1.15, one step.
out=$("$htcli" edit "$tmp/a.html" focus toolbar:items:THtEditContexAlignLeft,THtEditContexAlignRight,THtEditContextLineHeight \
  'tb:click:#right' 'toolbar?' 'tb:click:#lineheight' 'sub:enter:[lineheight="1,15"]' 'sub:click:[lineheight="1,15"]' \
  'tb:doc?')
grep -qx 'item left THtEditContexAlignLeft active=0' <<<"$out" || fail "left state: $out"
grep -qx 'item right THtEditContexAlignRight active=1' <<<"$out" || fail "right state: $out"
grep -q '^tbdoc: .*id="lineheight"[^>]*>.*</svg>1.15</div>' <<<"$out" || fail "spacing face: $out"
grep -qx 'html: <p style="text-align:right;line-height:1.38;">one two</p><ul><li>x</li></ul>\\n' <<<"$out" ||
  fail "alignment and spacing: $out"
grep -qx 'undo: 2 redo: 0 modified: 1' <<<"$out" || fail "two undo steps: $out"

# The list gallery: a hover previews a list, closing puts the paragraph back and records nothing.
out=$("$htcli" edit "$tmp/a.html" focus toolbar:items:THtEditContextListStyle 'tb:click:#list' \
  'sub:enter:[listtype="upper-roman"]' 'tb:click:#list')
grep -qx 'html: <p>one two</p><ul><li>x</li></ul>\\n' <<<"$out" || fail "list preview put back: $out"
grep -qx 'undo: 0 redo: 0 modified: 0' <<<"$out" || fail "no step for a list preview: $out"

# A text style: "Header 2" retags the paragraph while hovered; closing gives the paragraph back.
out=$("$htcli" edit "$tmp/a.html" focus toolbar:items:THtEditContextTextStyle 'tb:click:#textstyle' \
  'sub:enter:[name="Header 2"]' 'sub:doc?' 'tb:click:#textstyle')
grep -q '^subdoc: .*<div class="eclistbox fade" id="createstyle"' <<<"$out" || fail "gallery: $out"
grep -qx 'html: <p>one two</p><ul><li>x</li></ul>\\n' <<<"$out" || fail "style preview put back: $out"

# The border panel: the left box writes a left border on the paragraph.
out=$("$htcli" edit "$tmp/a.html" focus toolbar:items:THtEditContextBorder 'tb:click:#border' 'sub:click:#left')
grep -q '^html: <p style="border-top:none;border-right:none;border-bottom:none;border-left:solid #000000 1px;' \
  <<<"$out" || fail "border: $out"
grep -qx 'undo: 1 redo: 0 modified: 1' <<<"$out" || fail "one step for a border: $out"
echo ok
