#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (coverage, AddressSanitizer and
# UndefinedBehaviorSanitizer) and fuzzes each one for a while, starting from
# the committed corpus in tests/fuzz/corpus/<target>/. The corpus is copied
# to a temporary folder first, so nothing is written into the repository.
# Fails on any crash, sanitizer report, leak, model mismatch or input that
# takes longer than the per-input time limit; the failing input is kept in
# <build-dir>/fuzz-failures/.
# Usage: tests/fuzz/run-fuzz.sh [seconds-per-target] [build-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-20}
build=${2:-build/fuzz}
jobs=${JOBS:-$(nproc)}
[ "$jobs" -le 2 ] || jobs=2
targets=(fuzz_command_line fuzz_canvas fuzz_password)

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMAZE_FUZZ=ON -DMAZE_SANITIZE=ON -DMAZE_BENCH=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" --target fuzz-targets -j"$jobs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for target in "${targets[@]}"; do
  mkdir "$work/$target"
  cp tests/fuzz/corpus/"$target"/* "$work/$target/"
  log="$work/$target.log"
  if UBSAN_OPTIONS=print_stacktrace=1 "$build/tests/fuzz/$target" \
       -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$work/$target-" "$work/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz: $target: ${runs:-?} executions in ${seconds} s, no failure"
  else
    status=1
    tail -n 60 "$log"
    mkdir -p "$build/fuzz-failures"
    for found in "$work/$target"-*; do
      [ -e "$found" ] && cp "$found" "$build/fuzz-failures/" &&
        echo "fuzz: $target failed; input kept as $build/fuzz-failures/$(basename "$found")"
    done
    echo "fuzz: $target FAILED"
  fi
done
exit $status
