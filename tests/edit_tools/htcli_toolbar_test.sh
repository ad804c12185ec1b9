#!/usr/bin/env bash
# htcli edit and the toolbars: the selection toolbar shown by the release step at 10 right and 80 above the point (15
# and 120 at 144 DPI), its bold button and its state, the docked band taking a click through the editor, a size list previewed, closed and chosen (one undo step), the
# colour dialog answered and cancelled from the command line, a toolbar filled by class names with Add's rules, the
# faces' HTML, a hostile font name shown as text, translation from --lang, the fade hiding the toolbar, and one paint
# of the editor with its docked band.
# Usage: htcli_toolbar_test.sh HTCLI   (needs a display)
set -euo pipefail
htcli=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '<p>one two three</p>' >"$tmp/a.html"

# The release step's toolbar, 10 right of and 80 above the point; its bold button bolds the selection.
out=$("$htcli" edit "$tmp/a.html" focus select-all toolbar:selection:100,200 'toolbar?' 'tb:click:#bold' 'toolbar?')
grep -q '^toolbar selection showing=1 at=110,120 window=110,120,[0-9]*,[0-9]* alpha=100 autohide=1 height=[1-9]' \
  <<<"$out" || fail "selection toolbar: $out"
grep -qx 'item bold THtEditContexBold active=1' <<<"$out" || fail "bold state: $out"
grep -qx 'html: <p><b>one two three</b></p>\\n' <<<"$out" || fail "bold: $out"
out=$("$htcli" edit "$tmp/a.html" --dpi 144 focus select-all toolbar:selection:100,200 'toolbar?')
grep -q '^toolbar selection showing=1 at=115,80 ' <<<"$out" || fail "144 DPI: $out"
# Without the option the release shows nothing.
out=$("$htcli" edit "$tmp/a.html" focus select-all opt:-eoSelectionToolbar toolbar:selection:100,200 'toolbar?')
grep -qx 'error: no toolbar selection' <<<"$out" || fail "option off: $out"

# The docked band at the editor's bottom: a click on its bold button (the first of its first row, whose top the
# band's height decides) goes to the toolbar, not into the text.
out=$("$htcli" edit "$tmp/a.html" opt:+eoContextToolbar focus toolbar:use:context 'toolbar?')
band_top=$(sed -n 's/^toolbar context showing=1 at=0,\([0-9]*\) .*/\1/p' <<<"$out")
[ -n "$band_top" ] || fail "band top: $out"
out=$("$htcli" edit "$tmp/a.html" opt:+eoContextToolbar focus select-all "click:8,$((band_top + 10))" \
  toolbar:use:context 'toolbar?')
grep -q '^toolbar context showing=1 at=0,3[0-9][0-9] window=0,3[0-9][0-9],[0-9]*,[1-9][0-9]* alpha=255 autohide=0 height=[1-9]' \
  <<<"$out" || fail "docked band: $out"
grep -qx 'item bold THtEditContexBold active=1' <<<"$out" || fail "band bold state: $out"
grep -qx 'html: <p><b>one two three</b></p>\\n' <<<"$out" || fail "band bold: $out"

# One paint of the editor: the docked band over the text blurred by 16, its "B" drawn only while the editor has the
# focus; no band without the option.
out=$("$htcli" edit "$tmp/a.html" opt:+eoContextToolbar focus select-all 'paint?')
grep -q '^BlurRect 0,3[0-9][0-9],[0-9]*,[0-9]* nil 16$' <<<"$out" || fail "band blur: $out"
grep -q '^DrawString "B" .*font("Calibri"' <<<"$out" || fail "band B: $out"
out=$("$htcli" edit "$tmp/a.html" opt:+eoContextToolbar focus select-all blur 'paint?')
grep -q '^DrawString "one two three" ' <<<"$out" || fail "text painted: $out"
if grep -q '^BlurRect\|^DrawString "B" ' <<<"$out"; then fail "band without the focus: $out"; fi
out=$("$htcli" edit "$tmp/a.html" focus 'paint?')
if grep -q '^BlurRect' <<<"$out"; then fail "band without the option: $out"; fi

# A size list: a hover previews, closing puts the text back, a choice is one undo step.
out=$("$htcli" edit "$tmp/a.html" focus select-all toolbar:items:THtEditContextFontSize 'tb:click:#fontsize' \
  'sub:enter:[size="36"]' 'tb:click:#fontsize' 'toolbar?')
grep -qx 'submenu fontsize showing=0' <<<"$out" || fail "list closed: $out"
grep -qx 'html: <p>one two three</p>\\n' <<<"$out" || fail "preview put back: $out"
grep -qx 'undo: 0 redo: 0 modified: 0' <<<"$out" || fail "no undo step for a preview: $out"
out=$("$htcli" edit "$tmp/a.html" focus select-all toolbar:items:THtEditContextFontSize 'tb:click:#fontsize' \
  'sub:enter:[size="36"]' 'sub:click:[size="20"]' 'tb:doc?' undo)
grep -q '^tbdoc: .*<div class="ecbutton down fade" id="fontsize" style="[^"]*">20</div>' <<<"$out" || fail "size face: $out"
grep -qx 'html: <p>one two three</p>\\n' <<<"$out" || fail "one undo takes the size back: $out"

# The colour dialog: each opening printed, answered or cancelled.
out=$("$htcli" edit "$tmp/a.html" focus select-all toolbar:items:THtEditContextTextColor 'tb:click:#textcolor' \
  answer:- 'sub:click:#other' 'tb:click:#textcolor' 'answer:#00ff00' 'sub:click:#other')
[ "$(grep -c '^dialog color "Colors"$' <<<"$out")" = 2 ] || fail "dialogs: $out"
grep -qx 'html: <p><span style="color: #00ff00">one two three</span></p>\\n' <<<"$out" || fail "colour: $out"
grep -qx 'undo: 1 redo: 0 modified: 1' <<<"$out" || fail "colour undo: $out"

# Add's rules and the rendered faces: no separator first, no repeat, no separator after a row break.
out=$("$htcli" edit "$tmp/a.html" 'toolbar:items:THtEditContextSpace,THtEditContexBold,THtEditContexBold,THtEditContextLineBreak,THtEditContextSpace,THtEditContexStrike' 'toolbar?' 'tb:render?')
[ "$(grep -c '^item ' <<<"$out")" = 3 ] || fail "Add's rules: $out"
grep -q '</style><div id="bold" title="Ctrl+B" class="ecbutton fade"><b>B</b></div><br/><div id="strike" class="ecbutton fade"><s>S</s></div>$' <<<"$out" || fail "render: $out"
"$htcli" edit "$tmp/a.html" toolbar:items:THtEditContextNothing >"$tmp/out" 2>&1 || true
grep -qx 'error: unknown item class THtEditContextNothing' "$tmp/out" || fail "unknown class: $(cat "$tmp/out")"

# A font name from the document is text in the face, never markup.
printf '<p><span style="font-family: &quot;x&lt;/div&gt;&lt;b id=evil&gt;y&quot;">one</span></p>' >"$tmp/f.html"
out=$("$htcli" edit "$tmp/f.html" focus toolbar:items:THtEditContextFont 'tb:doc?')
if grep -q 'id="evil"' <<<"$out"; then fail "font name became markup: $out"; fi

# Translation from the language file, and the palette's texts through it.
printf '<texts><t name="background" value="Hintergrund"/><t name="auto" value="Automatisch"/></texts>' >"$tmp/de.xml"
out=$("$htcli" edit "$tmp/a.html" --lang "$tmp/de.xml" focus select-all toolbar:items:THtEditContextBGColor \
  'tb:click:#bgcolor' 'tb:render?' 'sub:doc?')
grep -q 'title="Hintergrund"' <<<"$out" || fail "translated face: $out"
grep -q '^subdoc: .*Automatisch' <<<"$out" || fail "translated palette: $out"

# The fade: solid inside, gone 64 pixels out.
out=$("$htcli" edit "$tmp/a.html" focus select-all toolbar:selection:100,200 tb:fade:120,130 tb:fade:120,130 \
  'toolbar?' tb:fade:700,130 'toolbar?')
grep -q '^toolbar selection showing=1 .* alpha=255 ' <<<"$out" || fail "solid inside: $out"
grep -q '^toolbar selection showing=0 ' <<<"$out" || fail "faded out: $out"
echo ok
