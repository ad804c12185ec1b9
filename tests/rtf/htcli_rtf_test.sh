#!/usr/bin/env bash
# htcli rtf from the shell: the HTML of a conversion byte for byte, the tokens, the options, and refused arguments.
# Usage: htcli_rtf_test.sh HTCLI DATADIR
set -euo pipefail
htcli=$1
data=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

style='<style>\r\n@page {margin: 96px 120px 96px 120px;}p.MsoNormal, li.MsoNormal, ul.MsoNormal, div.MsoNormal{\tmargin-top:0px;\tmargin-right:0px;\tmargin-bottom: 1.0pt; margin-left:0cm;line-height:1.07;\tfont-size:11.0pt; white-space: pre-wrap}\r\n</style>'
printf '{\\rtf1\\ansi {\\b bold} caf\\'"'"'e9 \x80\\par}' >"$dir/a.rtf"
printf "$style"'<div class="part docbody"><p class="MsoNormal" style=""><span style="font-weight:bold;">bold</span> café &euro;</p></div>' >"$dir/a.html"
"$htcli" rtf "$dir/a.rtf" >"$dir/out.html"
cmp "$dir/out.html" "$dir/a.html" || fail "conversion: $(cat "$dir/out.html")"
"$htcli" rtf - <"$dir/a.rtf" | cmp - "$dir/a.html" || fail "conversion from stdin"

tokens=$("$htcli" rtf "$dir/a.rtf" --tokens)
expected='{
word rtf 1
word ansi -1
{
word b -1
text "bold"
}
utext " café €"
word par -1
}'
[ "$tokens" = "$expected" ] || fail "tokens: $tokens"

printf '\\'"'"'c0\\u1055\\'"'"'cf\\'"'"'d0x;{\\~y\\\\' >"$dir/b.rtf"
tokens=$("$htcli" rtf "$dir/b.rtf" --tokens --codepage 1251 --uc 2)
expected='utext "А"
word u 1055
text "x;"
{
symbol "~"
text "y\\"'
[ "$tokens" = "$expected" ] || fail "tokens with options: $tokens"
[ "$("$htcli" rtf "$dir/b.rtf" --tokens --font-codepage 2 | head -1)" = 'utext "ℵ"' ] ||
  fail "a font code page that is the Symbol set"
"$htcli" rtf "$dir/b.rtf" --codepage 1251 --uc 2 | grep -q 'А&#1055;x;' ||
  fail "conversion with options: $("$htcli" rtf "$dir/b.rtf" --codepage 1251 --uc 2)"

# A fallback length ends with its group.
[ "$(printf '{\\uc2 a}\\u1055ab' | "$htcli" rtf - --tokens | tail -1)" = 'text "b"' ] || fail "\\uc inside a group"

# A word processor's document converts; its words are there.
out=$("$htcli" rtf "$data/lo_scripts.rtf")
grep -q '&#1056;&#1091;&#1089;&#1089;&#1082;&#1080;&#1081;' <<<"$out" || fail "Cyrillic of lo_scripts"

# Pictures: embedded, left out, or linked with their bytes in files.
printf '{\\rtf1{\\pict\\pngblip 89504e47}{\\pict\\jpegblip ffd8ff}}' >"$dir/p.rtf"
"$htcli" rtf "$dir/p.rtf" | grep -q '<img src="data:image/bitmap;base64,iVBORw==" />' || fail "embedded picture"
"$htcli" rtf "$dir/p.rtf" --no-images | grep -q '<img' && fail "--no-images wrote a picture"
mkdir "$dir/pics"
"$htcli" rtf "$dir/p.rtf" --link-images 'pic:' "$dir/pics" | grep -q '<img src="pic:0"/><img src="pic:1"/>' ||
  fail "linked pictures"
[ "$(od -An -tx1 "$dir/pics/1.bin" | tr -d ' ')" = ffd8ff ] || fail "picture bytes"
[ "$(wc -c <"$dir/pics/0.bin")" = 4 ] || fail "picture 0 bytes"
if "$htcli" rtf "$dir/p.rtf" --link-images 'pic:' "$dir/missing/dir" >/dev/null 2>&1; then fail "unwritable DIR"; fi

for bad in "" "--tokens" "$dir/a.rtf --link-images x" "$dir/a.rtf --uc" "$dir/a.rtf --uc x" "$dir/a.rtf $dir/b.rtf" "$dir/a.rtf --bogus"; do
  # shellcheck disable=SC2086
  if "$htcli" rtf $bad >/dev/null 2>"$dir/err.txt"; then fail "accepted: rtf $bad"; fi
  grep -q "usage: htcli rtf" "$dir/err.txt" || fail "message for rtf $bad: $(cat "$dir/err.txt")"
done
if "$htcli" rtf "$dir/missing.rtf" 2>"$dir/err.txt"; then fail "a missing file converted"; fi
echo ok
