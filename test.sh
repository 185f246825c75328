#!/usr/bin/env bash
# Builds everything and runs every test: the native build (its tests include
# the web page, built with emscripten and run in headless Chromium), the same
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, the threaded
# seeding and two engines under ThreadSanitizer, libFuzzer targets for
# a short while each, a soak of the renderer under the sanitizers, and the
# Windows build under Wine. Installs what it needs first, and ends with the
# time each stage took.
set -euo pipefail
cd "$(dirname "$0")"

stages=()
stage_start=$SECONDS
stage_name=""
stage() {  # ends the stage under way and starts the next one
  if [ -n "$stage_name" ]; then stages+=("$(printf '%5d s  %s' $((SECONDS - stage_start)) "$stage_name")"); fi
  stage_name=$1
  stage_start=$SECONDS
  [ -z "$1" ] || echo "== $1"
}

stage "packages"
scripts/install-deps.sh
jobs=$(nproc)

stage "native build and tests"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DMAZE_TESTS=ON >/dev/null
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure -j"$jobs"

stage "AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAZE_SANITIZE=ON \
      -DMAZE_BENCH=OFF >/dev/null
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j"$jobs" -LE no-sanitize

stage "ThreadSanitizer: mazes seeded on other threads, engines on two threads"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAZE_TSAN=ON -DMAZE_BENCH=OFF >/dev/null
cmake --build build/tsan -j"$jobs" --target host_tests maze_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  build/tsan/tests/host/host_tests --gtest_filter='Seeding*' --gtest_repeat=10 --gtest_brief=1
TSAN_OPTIONS=halt_on_error=1 \
  build/tsan/tests/maze/maze_tests --gtest_filter='Engines.*' --gtest_brief=1

stage "Fuzzing: libFuzzer targets built with clang, 20 s each"
tests/fuzz/run-fuzz.sh 20 build/fuzz

stage "Soak of the renderer under AddressSanitizer and LeakSanitizer"
bench/soak.sh 200000 1 build/sanitize

stage "Windows build under Wine"
scripts/test-windows.sh

stage ""
echo "== Time per stage (${SECONDS} s in all)"
printf '%s\n' "${stages[@]}"
