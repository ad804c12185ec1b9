#!/usr/bin/env bash
# Whole-process RTF to HTML conversion of one file, ours against unrtf's, side by side in one run:
#   bench/rtf_vs_unrtf.sh FILE.rtf [RUNS] [HTCLI]
# Each run starts `htcli rtf FILE` (read, convert, write the HTML) and `unrtf --html FILE` (Debian's unrtf; read,
# convert, write) one after the other, alternating which goes first, with their output thrown away, and records
# wall time, processor time (user + system) and peak resident memory of each (bench/paired_runs.sh). Prints the
# medians and the ratios (ours / unrtf's, the median of the paired runs; below 1 is faster). bench/make_rtf.py
# writes a test document.
# HTCLI defaults to build-bench/bin/htcli of this checkout (scripts/bench.sh builds it).
set -euo pipefail

file=${1:?usage: bench/rtf_vs_unrtf.sh FILE.rtf [RUNS] [HTCLI]}
runs=${2:-7}
root=$(cd "$(dirname "$0")/.." && pwd)
htcli=${3:-$root/build-bench/bin/htcli}
[[ -r $file ]] || { echo "cannot read $file" >&2; exit 1; }
[[ -x $htcli ]] || { echo "no $htcli (build it: cmake -S . -B build-bench -DTAMBERLOOK_SANITIZE=OFF ...)" >&2; exit 1; }
command -v unrtf >/dev/null || { echo "unrtf is not installed (Debian: unrtf)" >&2; exit 1; }
source "$root/bench/paired_runs.sh"

file=$(realpath "$file")
ours() { measure "$tmp/ours" "$htcli" rtf "$file"; }
# unrtf writes the document's pictures into the folder it runs in.
peer() { (cd "$tmp" && measure "$tmp/peer" unrtf --html "$file"); }

run_pairs "$runs"
summarize "$file" "htcli rtf" "unrtf --html" unrtf
