#!/usr/bin/env bash
# htcli predict from the shell: learn a data file from text, ask it, list it, and refuse files it cannot load.
# Usage: htcli_predict_test.sh HTCLI
set -euo pipefail
htcli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf 'the cat sat. the cat ran. the cat sat\n' >"$dir/cat.txt"
printf 'we saw Bob. we saw Bob\n' >"$dir/bob.txt"
"$htcli" predict learn "$dir/cat.txt" "$dir/bob.txt" "$dir/p.dat"

[ "$("$htcli" predict query "$dir/p.dat" 'the cat')" = sat ] || fail "query the cat"
[ "$("$htcli" predict query "$dir/p.dat" 'the cat' r)" = - ] || fail "query the cat / r"
[ "$("$htcli" predict query "$dir/p.dat" 'we saw')" = Bob ] || fail "query we saw"

expected='word 3 "cat" "cat"
  ctx 1 3
    next 4 2 2
    next 5 1 1
  ctx 2 2
    next 4 2 2
    next 5 1 1'
"$htcli" predict dump "$dir/p.dat" >"$dir/dump.txt"
grep -q '^word 1 "\." "\."$' "$dir/dump.txt" || fail "dump lists the full stop word"
grep -q '^word 8 "bob" "Bob"$' "$dir/dump.txt" || fail "dump shows key and display form"
[ "$(grep -c '^word ' "$dir/dump.txt")" = 8 ] || fail "dump lists every word"
awk '/^word 3 /{p=1} /^word /&&!/^word 3 /{p=0} p' "$dir/dump.txt" >"$dir/cat_word.txt"
[ "$(cat "$dir/cat_word.txt")" = "$expected" ] || fail "dump of cat: $(cat "$dir/cat_word.txt")"

# Learning on top of a loaded file counts again.
"$htcli" predict learn --from "$dir/p.dat" "$dir/cat.txt" "$dir/q.dat"
dump=$("$htcli" predict dump "$dir/q.dat") || fail "learn --from: dump"
grep -q '^  ctx 1 6$' <<<"$(grep -A1 '^word 2 "the"' <<<"$dump")" || fail "learn --from"

# A file that cannot be loaded: one line on stderr, exit status 1.
head -c 30 "$dir/p.dat" >"$dir/cut.dat"
for bad in "$dir/cut.dat" "$dir/missing.dat"; do
  if "$htcli" predict query "$bad" the 2>"$dir/err.txt"; then fail "query $bad succeeded"; fi
  grep -q "^cannot load $bad: " "$dir/err.txt" || fail "message for $bad: $(cat "$dir/err.txt")"
done
if "$htcli" predict dump "$dir/cut.dat" 2>/dev/null; then fail "dump of a cut file succeeded"; fi
if "$htcli" predict learn "$dir/cat.txt" 2>/dev/null; then fail "learn without output succeeded"; fi
echo ok
