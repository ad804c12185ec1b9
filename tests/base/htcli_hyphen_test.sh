#!/usr/bin/env bash
# htcli hyphen from the shell: the Russian rule, a language code compared exactly, a loaded word list in any case,
# a listed word before the rule, and bad arguments.
# Usage: htcli_hyphen_test.sh HTCLI
set -euo pipefail
htcli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
tab=$'\t'

expected="МОЛОКО${tab}3 5
СТРАНА${tab}5
ОКНО${tab}3
ЗАЙКА${tab}4
КОТ${tab}"
out=$("$htcli" hyphen ru МОЛОКО СТРАНА ОКНО ЗАЙКА КОТ)
[ "$out" = "$expected" ] || fail "ru rule: $out"
out=$("$htcli" hyphen RU ОКНО)
[ "$out" = "ОКНО${tab}" ] || fail "RU has no rule: $out"

# A list without a byte-order mark is read in the system code page: Cyrillic needs the UTF-8 mark.
printf '\xEF\xBB\xBFhyphenation hy-phen-a-tion\nокно о-кно\n' >"$dir/dict.txt"
expected="Hyphenation${tab}3 7 8
HYPHENATION${tab}3 7 8
hyphenation${tab}3 7 8
окно${tab}2
молоко${tab}3 5"
out=$("$htcli" hyphen --dict "$dir/dict.txt" ru Hyphenation HYPHENATION hyphenation окно молоко)
[ "$out" = "$expected" ] || fail "--dict: $out"
out=$(printf 'hyphenation hy-phen-a-tion\n' | "$htcli" hyphen --dict - en Hyphenation)
[ "$out" = "Hyphenation${tab}3 7 8" ] || fail "--dict -: $out"

for args in "" "ru" "--dict" "--dict $dir/dict.txt ru"; do
  # shellcheck disable=SC2086
  if "$htcli" hyphen $args >/dev/null 2>"$dir/err"; then fail "hyphen $args succeeded"; fi
  grep -q '^usage: htcli hyphen' "$dir/err" || fail "hyphen $args: $(cat "$dir/err")"
done
if "$htcli" hyphen --dict "$dir/missing.txt" en word >/dev/null 2>"$dir/err"; then fail "missing list succeeded"; fi
[ "$(wc -l <"$dir/err")" -eq 1 ] || fail "missing list: $(cat "$dir/err")"
echo ok
