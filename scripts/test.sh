#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer + UndefinedBehaviorSanitizer, runs every test and a short
# run of every fuzz target over its corpus, then builds the thread tests (tests/<layer>/*threads_test.cpp) with
# ThreadSanitizer in a second folder and runs them. Prints how long each step took.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${BUILD_DIR:-build}
tsan_build=${TSAN_BUILD_DIR:-build-tsan}
jobs=${JOBS:-$(nproc)}
fuzz_seconds=${FUZZ_SECONDS:-5}

t0=$SECONDS
bash scripts/install-deps.sh
t1=$SECONDS
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DTAMBERLOOK_SANITIZE=ON -DTAMBERLOOK_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs"
t2=$SECONDS

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300
t3=$SECONDS

for target in "$build"/bin/fuzz_*; do
  [ -x "$target" ] || continue
  name=${target##*/fuzz_}
  scratch=$(mktemp -d)
  corpus=()
  [ -d "fuzz/corpus/$name" ] && corpus=("fuzz/corpus/$name")
  echo "fuzz $name: ${fuzz_seconds}s"
  "$target" "$scratch" "${corpus[@]}" -max_total_time="$fuzz_seconds" -print_final_stats=0 2>"$scratch.log" || {
    tail -n 40 "$scratch.log"; echo "fuzz target $name failed"; exit 1; }
  rm -rf "$scratch" "$scratch.log"
done
t4=$SECONDS

CC=clang CXX=clang++ cmake -S . -B "$tsan_build" -G Ninja -DTAMBERLOOK_SANITIZE=thread >/dev/null
cmake --build "$tsan_build" -j "$jobs"
t5=$SECONDS
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
ctest --test-dir "$tsan_build" -j "$jobs" --output-on-failure --timeout 300 -L threads
t6=$SECONDS

echo "durations: dependencies $((t1 - t0))s, build $((t2 - t1))s, tests $((t3 - t2))s, fuzz $((t4 - t3))s," \
     "thread-sanitizer build $((t5 - t4))s, thread tests $((t6 - t5))s"
