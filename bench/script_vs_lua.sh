#!/usr/bin/env bash
# Whole processes on the same programs: htcli script against lua5.4 (both from the shell, start-up included), the
# best of five runs of each, in processor seconds (user + system). The programs are bench/script_programs/*.pas and
# their *.lua twins.
# Usage: bench/script_vs_lua.sh [BUILD_DIR]   (default build-bench, an optimised build: scripts/bench.sh makes one)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
htcli=$build/bin/htcli
[ -x "$htcli" ] || { echo "no $htcli: build the optimised tree first (bash scripts/bench.sh script)" >&2; exit 1; }
command -v lua5.4 >/dev/null || { echo "lua5.4 is not installed (scripts/install-deps.sh)" >&2; exit 1; }
best() {
  local best=
  for _ in 1 2 3 4 5; do
    local t
    t=$( { /usr/bin/time -f "%U %S" "$@" >/dev/null; } 2>&1 | tail -n 1 | awk '{ printf "%.3f", $1 + $2 }')
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}
printf '%-10s %10s %10s %8s\n' program htcli lua5.4 ratio
for p in fib loops strings arrays stringlist inttostr; do
  ours=$(best "$htcli" script "$root/bench/script_programs/$p.pas")
  lua=$(best lua5.4 "$root/bench/script_programs/$p.lua")
  printf '%-10s %10s %10s %8s\n' "$p" "$ours" "$lua" "$(awk -v a="$ours" -v b="$lua" 'BEGIN { printf "%.2f", b > 0 ? a / b : 0 }')"
done
