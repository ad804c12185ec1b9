#!/usr/bin/env bash
# Installs what is missing, builds the optimised program and starts it with the given arguments.
# The chat window does not exist yet: this starts the developer driver htcli, which runs one layer of the engine
# from the shell (without arguments it lists its commands).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh >&2
cmake -S . -B build-release -G Ninja -DTAMBERLOOK_SANITIZE=OFF -DTAMBERLOOK_FUZZ=OFF -DTAMBERLOOK_TESTS=OFF \
  -DTAMBERLOOK_BENCH=OFF >/dev/null
cmake --build build-release -j "$(nproc)" --target htcli >&2
exec build-release/bin/htcli "$@"
