#!/usr/bin/env bash
# htcli spell from the shell: the checker over word lists and over the project's test dictionary through enchant,
# its rules, suggestions, corrections and back-end calls, the distance, and the errors it reports.
# Usage: htcli_spell_test.sh HTCLI SPELL_DATA (tests/data/spell)
set -euo pipefail
htcli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
expect() {  # expect NAME EXPECTED ACTUAL
  [ "$2" = "$3" ] || fail "$1:"$'\n'"expected:"$'\n'"$2"$'\n'"got:"$'\n'"$3"
}
# Enchant writes personal word lists into its configuration folder: a copy of the test data, never the source tree.
cp -r "$2" "$dir/enchant"
export ENCHANT_CONFIG_DIR=$dir/enchant

cat >"$dir/a.txt" <<'LIST'
# the checker's edge cases
Hello
word
wood
rod
wrod=word,wood,rod
paris=Paris
frob=xxxxxxx
LIST
printf 'shared=fromB\nbeta\n' >"$dir/b.txt"

out=$("$htcli" spell --list xx_A="$dir/a.txt" --list xx_B="$dir/b.txt" --add Teh --suggest --autocorrect --calls \
  "" NASA 123 iPhone Hello wrod teh TEH paris frob beta shared)
expect "word lists" 'langs xx-A xx-B
word "" ok
suggest "" []
autocorrect "" -
word "NASA" ok
suggest "NASA" []
autocorrect "NASA" -
word "123" ok
suggest "123" []
autocorrect "123" -
word "iPhone" ok
suggest "iPhone" []
autocorrect "iPhone" -
word "Hello" ok
suggest "Hello" []
autocorrect "Hello" -
word "wrod" wrong
suggest "wrod" ["word","wood","rod"]
autocorrect "wrod" "wood"
word "teh" ok
suggest "teh" []
autocorrect "teh" -
word "TEH" ok
suggest "TEH" []
autocorrect "TEH" -
word "paris" wrong
suggest "paris" ["Paris"]
autocorrect "paris" "Paris"
word "frob" wrong
suggest "frob" ["xxxxxxx"]
autocorrect "frob" -
word "beta" ok
suggest "beta" []
autocorrect "beta" -
word "shared" wrong
suggest "shared" ["fromB"]
autocorrect "shared" -
calls check=22 suggest=24' "$out"

# A named language decides alone; an unknown one counts as none.
out=$("$htcli" spell --list xx_A="$dir/a.txt" --list xx_B="$dir/b.txt" --lang XX_a --calls beta)
expect "named language" $'langs xx-A xx-B\nword "beta" wrong\ncalls check=1 suggest=0' "$out"
out=$("$htcli" spell --list xx_A="$dir/a.txt" --list xx_B="$dir/b.txt" --lang yy --calls beta)
expect "unknown language" $'langs xx-A xx-B\nword "beta" ok\ncalls check=2 suggest=0' "$out"

# The project's dictionary through enchant; -- ends the options.
out=$("$htcli" spell --langs xx_TEST --suggest --autocorrect --calls -- paris cafe Hello naïve '"q"')
expect "enchant" 'langs xx-TEST
word "paris" wrong
suggest "paris" ["Paris"]
autocorrect "paris" "Paris"
word "cafe" wrong
suggest "cafe" ["café"]
autocorrect "cafe" "café"
word "Hello" ok
suggest "Hello" ["Hello"]
autocorrect "Hello" -
word "naïve" ok
suggest "naïve" ["naïve"]
autocorrect "naïve" -
word "\"q\"" wrong
suggest "\"q\"" []
autocorrect "\"q\"" -
calls check=10 suggest=8' "$out"

# No language: no checker, every word is ok.
out=$("$htcli" spell --langs zz_NONE --suggest --autocorrect --calls wrod)
expect "no language" $'langs -\nword "wrod" ok\nsuggest "wrod" []\nautocorrect "wrod" -\ncalls check=0 suggest=0' "$out"

for pair in "kitten sitting 3" "flaw lawn 2" "wrod word 2" "Paris paris 1" " abc 3" "𐐨  2"; do
  read -r a b d <<<"$pair" || true
  [ -n "$d" ] || { d=$b; b=; }
  expect "distance $a/$b" "$d" "$("$htcli" spell distance "$a" "$b")"
done

# Refused input: one line on stderr, exit status 1.
refused() {  # refused MESSAGE_PREFIX ARGS...
  local prefix=$1
  shift
  if "$htcli" spell "$@" >/dev/null 2>"$dir/err.txt"; then fail "accepted: $*"; fi
  grep -qF -- "$prefix" "$dir/err.txt" || fail "message for $*: $(cat "$dir/err.txt")"
}
refused "Cannot read the word list $dir/missing.txt" --list xx="$dir/missing.txt" word
printf 'ok\nbad\xff\n' >"$dir/bad.txt"
refused "The word list $dir/bad.txt is not UTF-8 in line 2" --list xx="$dir/bad.txt" word
refused "--langs and --list exclude each other" --langs xx_TEST --list xx="$dir/a.txt" word
refused "--list needs TAG=FILE" --list "=$dir/a.txt" word
refused "unknown option --bogus" --bogus word
refused "usage: htcli spell" distance a
echo "htcli spell: ok"
