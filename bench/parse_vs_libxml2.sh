#!/usr/bin/env bash
# Whole-process parse of one HTML file, ours against libxml2's HTML parser, side by side in one run:
#   bench/parse_vs_libxml2.sh FILE [RUNS] [HTCLI]
# Each run starts `htcli html --count FILE` (read, decode, parse, count, free) and
# `xmllint --html --noout --recover FILE` (read, parse, free) one after the other, alternating which goes first, and
# records wall time, processor time (user + system) and peak resident memory of each. Prints the medians, the
# wall-time ratio (ours / libxml2's, the median of the paired runs; below 1 is faster), the same ratio of processor
# time (steadier on a busy machine) and both peaks. HTCLI defaults to build-release/bin/htcli of this checkout.
set -euo pipefail

file=${1:?usage: bench/parse_vs_libxml2.sh FILE [RUNS] [HTCLI]}
runs=${2:-7}
root=$(cd "$(dirname "$0")/.." && pwd)
htcli=${3:-$root/build-release/bin/htcli}
[[ -r $file ]] || { echo "cannot read $file" >&2; exit 1; }
[[ -x $htcli ]] || { echo "no $htcli (build it: cmake -S . -B build-release -DTAMBERLOOK_SANITIZE=OFF ...)" >&2; exit 1; }
command -v xmllint >/dev/null || { echo "xmllint is not installed (libxml2-utils)" >&2; exit 1; }
source "$root/bench/paired_runs.sh"

ours() { measure "$tmp/ours" "$htcli" html --count "$file"; }
peer() { measure "$tmp/peer" xmllint --html --noout --recover "$file"; }

run_pairs "$runs"
summarize "$file" "htcli html --count" "xmllint --html" libxml2
