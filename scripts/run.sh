#!/usr/bin/env bash
# Installs what is missing, builds the optimised program and starts it.
#   bash scripts/run.sh              the chat program, tamberlook, with the sample conversation
#   bash scripts/run.sh htcli ARGS   the developer driver htcli, which runs one layer of the engine from the shell
#                                    (without arguments it lists its commands)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh >&2
cmake -S . -B build-release -G Ninja -DTAMBERLOOK_SANITIZE=OFF -DTAMBERLOOK_FUZZ=OFF -DTAMBERLOOK_TESTS=OFF \
  -DTAMBERLOOK_BENCH=OFF >/dev/null
if [ "${1:-}" = htcli ]; then
  shift
  cmake --build build-release -j "$(nproc)" --target htcli >&2
  exec build-release/bin/htcli "$@"
fi
cmake --build build-release -j "$(nproc)" --target tamberlook >&2
exec build-release/bin/tamberlook "$@"
