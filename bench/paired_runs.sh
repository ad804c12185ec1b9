# Paired whole-process runs of our program and a peer, for the bench/*_vs_*.sh scripts (sourced, not run).
# The script defines ours() and peer() as `measure "$tmp/ours" COMMAND...` and `measure "$tmp/peer" COMMAND...`,
# then calls `run_pairs RUNS` and `summarize FILE OURS_LABEL PEER_LABEL PEER_NAME`. Needs /usr/bin/time.
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is not installed (time)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One timed process, its output thrown away: appends "seconds kilobytes user system" to the named file.
measure() {
  local out=$1
  shift
  /usr/bin/time -o "$tmp/t" -f '%e %M %U %S' "$@" >/dev/null 2>"$tmp/err" || { cat "$tmp/err" >&2; exit 1; }
  tail -n 1 "$tmp/t" >>"$out"
}

# RUNS pairs, alternating which of the two goes first.
run_pairs() {
  local i
  for ((i = 0; i < $1; i++)); do
    if ((i % 2 == 0)); then ours; peer; else peer; ours; fi
  done
}

# The medians of wall time, processor time (user + system) and the peaks of both, and the ratios ours / peer (the
# median of the paired runs; below 1 is faster).
summarize() {
  python3 - "$tmp/ours" "$tmp/peer" "$@" <<'PY'
import statistics, sys
def load(p):
    rows = [tuple(map(float, l.split())) for l in open(p) if l.strip()]
    return [r[0] for r in rows], [r[1] for r in rows], [r[2] + r[3] for r in rows]
ot, om, oc = load(sys.argv[1])
pt, pm, pc = load(sys.argv[2])
file, ours, peer, name = sys.argv[3:7]
def ratio(a, b):
    return statistics.median([x / y for x, y in zip(a, b) if y > 0])
width = max(len(ours), len(peer)) + 2
print(f"file: {file}  runs: {len(ot)}")
print(f"{ours:<{width}} median {statistics.median(ot):.3f} s wall, {statistics.median(oc):.3f} s cpu, peak {max(om) / 1024:.1f} MB")
print(f"{peer:<{width}} median {statistics.median(pt):.3f} s wall, {statistics.median(pc):.3f} s cpu, peak {max(pm) / 1024:.1f} MB")
print(f"wall time ratio (ours / {name}, median of paired runs): {ratio(ot, pt):.2f}")
print(f"cpu time ratio (ours / {name}, median of paired runs): {ratio(oc, pc):.2f}")
print(f"peak ratio (ours / {name}): {max(om) / max(pm):.2f}")
PY
}
