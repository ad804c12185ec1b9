#!/usr/bin/env bash
# Builds the benchmarks on a plain optimised build and runs them (all, or those named: bash scripts/bench.sh dictionary).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh >&2
cmake -S . -B build-bench -G Ninja -DTAMBERLOOK_SANITIZE=OFF -DTAMBERLOOK_FUZZ=OFF -DTAMBERLOOK_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" >&2
for b in build-bench/bin/bench_*; do
  name=${b##*/bench_}
  if (($#)) && [[ " $* " != *" $name "* ]]; then continue; fi
  "$b" --benchmark_min_time=0.2
done
