#!/usr/bin/env bash
# Whole-process RTF to HTML conversion of one file, ours against unrtf's, side by side in one run:
#   bench/rtf_vs_unrtf.sh FILE.rtf [RUNS] [HTCLI]
# Each run starts `htcli rtf FILE` (read, convert, write the HTML) and `unrtf --html FILE` (Debian's unrtf; read,
# convert, write) one after the other, alternating which goes first, with their output thrown away, and records
# wall time, processor time (user + system) and peak resident memory of each. Prints the medians and the ratios
# (ours / unrtf's, the median of the paired runs; below 1 is faster). bench/make_rtf.py writes a test document.
# HTCLI defaults to build-bench/bin/htcli of this checkout (scripts/bench.sh builds it).
set -euo pipefail

file=${1:?usage: bench/rtf_vs_unrtf.sh FILE.rtf [RUNS] [HTCLI]}
runs=${2:-7}
root=$(cd "$(dirname "$0")/.." && pwd)
htcli=${3:-$root/build-bench/bin/htcli}
[[ -r $file ]] || { echo "cannot read $file" >&2; exit 1; }
[[ -x $htcli ]] || { echo "no $htcli (build it: cmake -S . -B build-bench -DTAMBERLOOK_SANITIZE=OFF ...)" >&2; exit 1; }
command -v unrtf >/dev/null || { echo "unrtf is not installed (Debian: unrtf)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is not installed (time)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One timed process: appends "seconds kilobytes user system" to the named file.
measure() {
  local out=$1
  shift
  /usr/bin/time -o "$tmp/t" -f '%e %M %U %S' "$@" >/dev/null 2>"$tmp/err" || { cat "$tmp/err" >&2; exit 1; }
  tail -n 1 "$tmp/t" >>"$out"
}

ours() { measure "$tmp/ours" "$htcli" rtf "$file"; }
peer() { measure "$tmp/peer" unrtf --html "$file"; }

for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then ours; peer; else peer; ours; fi
done

python3 - "$tmp/ours" "$tmp/peer" "$file" <<'PY'
import statistics, sys
def load(p):
    rows = [tuple(map(float, l.split())) for l in open(p) if l.strip()]
    return [r[0] for r in rows], [r[1] for r in rows], [r[2] + r[3] for r in rows]
ot, om, oc = load(sys.argv[1])
pt, pm, pc = load(sys.argv[2])
def ratio(a, b):
    return statistics.median([x / y for x, y in zip(a, b) if y > 0])
print(f"file: {sys.argv[3]}  runs: {len(ot)}")
print(f"htcli rtf      median {statistics.median(ot):.3f} s wall, {statistics.median(oc):.3f} s cpu, peak {max(om) / 1024:.1f} MB")
print(f"unrtf --html   median {statistics.median(pt):.3f} s wall, {statistics.median(pc):.3f} s cpu, peak {max(pm) / 1024:.1f} MB")
print(f"wall time ratio (ours / unrtf, median of paired runs): {ratio(ot, pt):.2f}")
print(f"cpu time ratio (ours / unrtf, median of paired runs):  {ratio(oc, pc):.2f}")
PY
