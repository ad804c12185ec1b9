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
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is not installed (time)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One timed process: appends "seconds kilobytes" to the named file.
measure() {
  local out=$1
  shift
  /usr/bin/time -o "$tmp/t" -f '%e %M %U %S' "$@" >/dev/null 2>"$tmp/err" || { cat "$tmp/err" >&2; exit 1; }
  tail -n 1 "$tmp/t" >>"$out"
}

ours() { measure "$tmp/ours" "$htcli" html --count "$file"; }
peer() { measure "$tmp/peer" xmllint --html --noout --recover "$file"; }

for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then ours; peer; else peer; ours; fi
done

python3 - "$tmp/ours" "$tmp/peer" "$file" <<'EOF'
import statistics, sys
def load(p):
    rows = [tuple(map(float, l.split())) for l in open(p) if l.strip()]
    return [r[0] for r in rows], [r[1] for r in rows], [r[2] + r[3] for r in rows]
ot, om, oc = load(sys.argv[1])
pt, pm, pc = load(sys.argv[2])
def ratio(a, b):
    return statistics.median([x / y for x, y in zip(a, b) if y > 0])
print(f"file: {sys.argv[3]}  runs: {len(ot)}")
print(f"htcli html --count   median {statistics.median(ot):.3f} s wall, {statistics.median(oc):.3f} s cpu, peak {max(om) / 1024:.1f} MB")
print(f"xmllint --html       median {statistics.median(pt):.3f} s wall, {statistics.median(pc):.3f} s cpu, peak {max(pm) / 1024:.1f} MB")
print(f"wall time ratio (ours / libxml2, median of paired runs): {ratio(ot, pt):.2f}")
print(f"cpu time ratio (ours / libxml2, median of paired runs): {ratio(oc, pc):.2f}")
print(f"peak ratio (ours / libxml2): {max(om) / max(pm):.2f}")
EOF
