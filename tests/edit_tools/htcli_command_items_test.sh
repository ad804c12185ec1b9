#!/usr/bin/env bash
# htcli edit and the command items: the spelling toolbar from a word list (its items, a suggestion that is also the
# row breaks' id, the added word), print through a reporting service, and superscript over subscript.
# Usage: htcli_command_items_test.sh HTCLI   (needs a display)
set -euo pipefail
htcli=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '<p>one wrod two</p>' >"$tmp/a.html"
printf 'one\ntwo\nwrod=word,break\n' >"$tmp/words"

# The misspelled word's toolbar: two suggestions with their row breaks, then the add item; "break" replaces the word
# and the caret goes on to "two".
out=$("$htcli" edit "$tmp/a.html" --spell "$tmp/words" focus abs:6 toolbar:spell 'toolbar?' 'tb:click:#break')
grep -q '^toolbar spell showing=1 ' <<<"$out" || fail "spelling toolbar: $out"
grep -qx 'item word THtEditContextSpellItem active=0' <<<"$out" || fail "first suggestion: $out"
grep -qx 'item break THtEditContextSpellItem active=0' <<<"$out" || fail "second suggestion: $out"
grep -qx 'item wrod THtEditContextSpellAddItem active=0' <<<"$out" || fail "add item: $out"
grep -qx 'html: <p>one break two</p>\\n' <<<"$out" || fail "replaced word: $out"
grep -q '^caret: 10 ' <<<"$out" || fail "caret at the next word: $out"
grep -qx 'undo: 1 redo: 0 modified: 1' <<<"$out" || fail "one step: $out"

# The added word: the next spelling step finds nothing to suggest and hides the toolbar.
out=$("$htcli" edit "$tmp/a.html" --spell "$tmp/words" focus abs:6 toolbar:spell 'tb:click:#wrod' toolbar:spell \
  'toolbar?')
grep -q '^toolbar spell showing=0 ' <<<"$out" || fail "added word still marked: $out"
grep -qx 'html: <p>one wrod two</p>\\n' <<<"$out" || fail "document unchanged by adding: $out"

# A correct word: no spelling toolbar at all.
out=$("$htcli" edit "$tmp/a.html" --spell "$tmp/words" focus abs:1 toolbar:spell 'toolbar?' || true)
grep -q '^error: no toolbar spell' <<<"$out" || fail "toolbar on a correct word: $out"

# Print: offered only with a service; the service is handed the caption and size.
out=$("$htcli" edit "$tmp/a.html" focus toolbar:items:THtEditContextPrint,THtEditContextCopy 'toolbar?')
grep -q '^item print ' <<<"$out" && fail "print without a service: $out"
out=$("$htcli" edit "$tmp/a.html" --print-service focus toolbar:items:THtEditContextPrint 'tb:click:#print')
grep -qx 'preview "Preview" 1200 800' <<<"$out" || fail "preview call: $out"

# Superscript over subscript: the sub element goes, sup takes its place; the sup button is the active one.
printf '<p>a<sub>xyz</sub>b</p>' >"$tmp/b.html"
out=$("$htcli" edit "$tmp/b.html" focus select:2,5 toolbar:items:THtEditContexSup,THtEditContexSub 'tb:click:#sup' \
  abs:3 toolbar:items:THtEditContexSup,THtEditContexSub 'toolbar?')
grep -q '^html: <p>a<sup>xyz</sup>b</p>' <<<"$out" || fail "sup for sub: $out"
grep -qx 'item sup THtEditContexSup active=1' <<<"$out" || fail "sup state: $out"
grep -qx 'item sub THtEditContexSub active=0' <<<"$out" || fail "sub state: $out"
# A sub's text dragged over from either side: the drag starts or ends at the edge of the text around it, where the
# caret lands, and the selection still reads as subscript; the sub click takes the sub off in one undo step.
printf '<p style="font-size:40px">ab<sub>cd</sub>ef</p>' >"$tmp/c.html"
for drag in 47,40:83,40 84,40:47,40; do
  out=$("$htcli" edit "$tmp/c.html" focus drag:$drag 'style?' toolbar:items:THtEditContexSup,THtEditContexSub \
    'toolbar?' 'tb:click:#sub')
  grep -q '^style .* sub=1 sup=0 ' <<<"$out" || fail "drag $drag reads no subscript: $out"
  grep -qx 'item sub THtEditContexSub active=1' <<<"$out" || fail "drag $drag sub state: $out"
  grep -qx 'html: <p style="font-size:40px">abcdef</p>\\n' <<<"$out" || fail "drag $drag sub click: $out"
  grep -qx 'undo: 1 redo: 0 modified: 1' <<<"$out" || fail "drag $drag steps: $out"
done

# A release on an image frees the floating toolbars of the last release and shows the image's own toolbar at its
# right edge (at its left, above it, with no room on the right); an image, text and an image again: each toolbar a new
# one (the sanitized build sees a freed one used), and the last one's item acts.
printf '<p>hello world</p><p><img width="40" height="30"></p>' >"$tmp/i.html"
out=$("$htcli" edit "$tmp/i.html" focus opt:+eoSelectionToolbar click:20,45 toolbar:use:selection 'toolbar?' \
  click:20,12 'toolbar?' click:20,45 'toolbar?' 'tb:click:#imageright')
[ "$(grep -c '^toolbar selection showing=1 at=53,43 ' <<<"$out")" = 2 ] || fail "image toolbar beside it: $out"
grep -q '^toolbar selection showing=0 ' <<<"$out" || fail "image toolbar hidden by the text click: $out"
grep -q '^html: <p>hello world</p><p><img [^>]*float:right;' <<<"$out" || fail "image toolbar item: $out"
printf '<p style="text-align:right"><img width="40" height="30"></p>' >"$tmp/j.html"
out=$("$htcli" edit "$tmp/j.html" focus opt:+eoSelectionToolbar click:570,20 toolbar:use:selection 'toolbar?')
grep -q '^toolbar selection showing=1 at=543,38 ' <<<"$out" || fail "image toolbar at the left: $out"

# Each item's change, undone once, gives the document back as it was, with changes tracked and without (superscript
# over subscript and the reverse are one step, though the click sets both); tracked, a symbol and a picture show as
# additions.
printf '<p>one wrod two</p><p>a<sub>xyz</sub>b<sup>uvw</sup>c</p>' >"$tmp/t.html"
printf 'one\ntwo\nwrod=word\n' >"$tmp/t.words"
printf '\x89PNG\r\n\x1a\n' >"$tmp/p.png"
before='html: <p>one wrod two</p><p>a<sub>xyz</sub>b<sup>uvw</sup>c</p>\\n'
for track in 0 1; do
  while IFS='|' read -r name added cmds; do
    read -ra args <<<"${cmds//PICTURE/$tmp/p.png}"
    # Undone, the document is back and the step waits for a redo: exactly one step, and one that changed something.
    undone=$("$htcli" edit "$tmp/t.html" --spell "$tmp/t.words" focus set:TrackChanges=$track "${args[@]}" undo)
    grep -qx "$before" <<<"$undone" || fail "track=$track $name undone: $undone"
    grep -qx 'undo: 0 redo: 1 modified: 1' <<<"$undone" || fail "track=$track $name steps: $undone"
    if [ "$track" = 1 ] && [ -n "$added" ]; then
      changed=$("$htcli" edit "$tmp/t.html" --spell "$tmp/t.words" focus set:TrackChanges=1 "${args[@]}")
      grep -q "^html: .*<span class=\"_added\" title=\"[^\"]*\">$added" <<<"$changed" ||
        fail "track=$track $name not marked as added: $changed"
    fi
  done <<'EOF2'
suggestion||abs:6 toolbar:spell tb:click:#word
subscript off||abs:13 move:next:shift move:next:shift move:next:shift toolbar:items:THtEditContexSup,THtEditContexSub tb:click:#sub
superscript over subscript||abs:13 move:next:shift move:next:shift move:next:shift toolbar:items:THtEditContexSup,THtEditContexSub tb:click:#sup
subscript over superscript||abs:17 move:next:shift move:next:shift move:next:shift toolbar:items:THtEditContexSup,THtEditContexSub tb:click:#sub
symbol|<span style="font-family: 'Symbol';">Ω</span>|abs:1 toolbar:items:THtEditContextSymbol answer:{"font":"Symbol","char":8486} tb:click:#symbol
image|<img |abs:1 toolbar:items:THtEditContextAddImage answer:{"URLEdit":"x.example/a.png"} tb:click:#addimage
embedded image|<img |abs:1 toolbar:items:THtEditContextAddImage answer:{"FileNameEdit":"PICTURE","EmbedBox":true} tb:click:#addimage
EOF2
done

echo ok
