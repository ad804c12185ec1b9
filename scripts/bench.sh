#!/usr/bin/env bash
# Builds the benchmarks on a plain optimised build and runs them (all, or those named: bash scripts/bench.sh dictionary).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh >&2
cmake -S . -B build-bench -G Ninja -DTAMBERLOOK_SANITIZE=OFF -DTAMBERLOOK_FUZZ=OFF -DTAMBERLOOK_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" >&2
# MathJax, the peer of bench_mathml, from npm into the build folder (skipped without npm or the registry).
if command -v npm >/dev/null && [ ! -f build-bench/node/node_modules/mathjax-full/js/mathjax.js ]; then
  npm install --prefix build-bench/node --no-audit --no-fund mathjax-full@3.2.2 >&2 || true
fi
for b in build-bench/bin/bench_*; do
  name=${b##*/bench_}
  if (($#)) && [[ " $* " != *" $name "* ]]; then continue; fi
  "$b" --benchmark_min_time=0.2
done
