#!/usr/bin/env bash
# Builds everything and runs every test: the native build, the same suite
# under AddressSanitizer and UndefinedBehaviorSanitizer, libFuzzer targets for
# a short while each, a soak of the renderer under the sanitizers, and the
# Windows build under Wine. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
jobs=$(nproc)

echo "== native build and tests"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure -j"$jobs"

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAZE_SANITIZE=ON \
      -DMAZE_BENCH=OFF >/dev/null
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j"$jobs" -LE no-sanitize

echo "== Fuzzing: libFuzzer targets built with clang, 20 s each"
tests/fuzz/run-fuzz.sh 20 build/fuzz

echo "== Soak of the renderer under AddressSanitizer and LeakSanitizer"
bench/soak.sh 200000 1 build/sanitize

if [ -x scripts/test-windows.sh ]; then
  echo "== Windows build under Wine"
  scripts/test-windows.sh
fi
