#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer + UndefinedBehaviorSanitizer, runs every test and a short
# run of every fuzz target over its corpus, then builds the thread tests (tests/<layer>/*threads_test.cpp) with
# ThreadSanitizer in a second folder and runs them. Prints how long each step took.
#
# The GUI tests (CTest label "gui") need a display. Without DISPLAY, the script starts a private Xvfb for the run
# and stops it at the end; GUI tests never skip, so a run without a display fails them. They run with a theme,
# folders and fonts of their own, so that the desktop of whoever runs them changes nothing.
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

run_dir=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$run_dir"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  # -displayfd: the server picks a free display number and writes it once it accepts clients.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$run_dir/display" 2>"$run_dir/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$run_dir/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$run_dir/display" ] || { cat "$run_dir/xvfb.log"; echo "Xvfb did not start"; exit 1; }
  export DISPLAY=":$(head -n 1 "$run_dir/display")"
fi
mkdir -p "$run_dir/runtime" "$run_dir/config" "$run_dir/cache" "$run_dir/data"
chmod 700 "$run_dir/runtime"
export XDG_RUNTIME_DIR="$run_dir/runtime" XDG_CONFIG_HOME="$run_dir/config" XDG_CACHE_HOME="$run_dir/cache"
export XDG_DATA_HOME="$run_dir/data" GTK_THEME=Adwaita NO_AT_BRIDGE=1
export FONTCONFIG_FILE="$root/tests/data/fonts/fonts.conf"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300
t3=$SECONDS

# The fuzz targets run side by side, as many at once as there are jobs; each keeps its scratch folder and log to
# itself, and the first that fails stops the script once the running ones have ended.
fuzz_one() {
  local target=$1 name=${1##*/fuzz_} scratch corpus=()
  scratch=$(mktemp -d)
  [ -d "fuzz/corpus/$name" ] && corpus=("fuzz/corpus/$name")
  echo "fuzz $name: ${fuzz_seconds}s"
  "$target" "$scratch" "${corpus[@]}" -max_total_time="$fuzz_seconds" -print_final_stats=0 \
    -artifact_prefix="$scratch.unit-" 2>"$scratch.log" || { fuzz_report "$name" "$scratch"; return 1; }
  rm -rf "$scratch" "$scratch.log"
}
# A failure shows where it began (the top of the report, not the tail of a deep stack) and the input that caused
# it, so that the run's own log is enough to reproduce it: the unit is written nowhere in the tree.
fuzz_report() {
  local name=$1 scratch=$2 unit
  grep -m1 -A30 -E '^==[0-9]+==ERROR|runtime error|deadly signal|ALARM|out-of-memory' "$scratch.log" ||
    tail -n 40 "$scratch.log"
  grep -E '^SUMMARY' "$scratch.log" || true
  for unit in "$scratch".unit-*; do
    [ -f "$unit" ] || continue
    echo "input ($(stat -c %s "$unit") bytes, base64):"
    head -c 8192 "$unit" | base64 -w 120
  done
  echo "fuzz target $name failed"
  rm -rf "$scratch" "$scratch.log" "$scratch".unit-*
}
fuzz_pids=()
fuzz_failed=0
reap_fuzz() {
  local done_pid remaining=()
  wait -n -p done_pid "${fuzz_pids[@]}" || fuzz_failed=1
  for pid in "${fuzz_pids[@]}"; do [ "$pid" = "$done_pid" ] || remaining+=("$pid"); done
  fuzz_pids=("${remaining[@]}")
}
for target in "$build"/bin/fuzz_*; do
  [ -x "$target" ] || continue
  [ "${#fuzz_pids[@]}" -ge "$jobs" ] && reap_fuzz
  fuzz_one "$target" &
  fuzz_pids+=($!)
done
while [ "${#fuzz_pids[@]}" -gt 0 ]; do reap_fuzz; done
[ "$fuzz_failed" = 0 ] || exit 1
t4=$SECONDS

CC=clang CXX=clang++ cmake -S . -B "$tsan_build" -G Ninja -DTAMBERLOOK_SANITIZE=thread >/dev/null
cmake --build "$tsan_build" -j "$jobs"
t5=$SECONDS
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
ctest --test-dir "$tsan_build" -j "$jobs" --output-on-failure --timeout 300 -L threads
t6=$SECONDS

echo "durations: dependencies $((t1 - t0))s, build $((t2 - t1))s, tests $((t3 - t2))s, fuzz $((t4 - t3))s," \
     "thread-sanitizer build $((t5 - t4))s, thread tests $((t6 - t5))s"
