#!/usr/bin/env bash
# The JavaScript output against node: every program of the corpus runs under htcli script and, written out with
# htcli script --js, under node. node must print, line for line, the texts htcli prints after "console.log: ", and
# every translation must pass node --check.
# Usage: htcli_script_js_test.sh HTCLI CORPUS_DIR
set -euo pipefail
htcli=$1
corpus=$2
command -v node >/dev/null || { echo "FAIL: node is not installed (scripts/install-deps.sh installs nodejs)" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

count=0
for pas in "$corpus"/*.pas; do
  name=$(basename "$pas" .pas)
  "$htcli" script "$pas" >"$dir/$name.engine" || fail "$name: htcli script failed: $(cat "$dir/$name.engine")"
  # Messages may hold line breaks: only the first line of each carries the prefix.
  sed 's/^console\.log: //' "$dir/$name.engine" >"$dir/$name.expected"
  [ -s "$dir/$name.expected" ] || fail "$name: the engine printed nothing"
  "$htcli" script --js "$pas" >"$dir/$name.js" || fail "$name: htcli script --js failed: $(cat "$dir/$name.js")"
  node --check "$dir/$name.js" || fail "$name: the translation does not parse (node --check)"
  node "$dir/$name.js" >"$dir/$name.node" || fail "$name: node failed"
  if ! cmp -s "$dir/$name.expected" "$dir/$name.node"; then
    diff "$dir/$name.expected" "$dir/$name.node" >&2 || true
    fail "$name: node printed other lines than the engine"
  fi
  count=$((count + 1))
done
[ "$count" -ge 4 ] || fail "corpus holds $count programs"
echo "ok: $count programs"
