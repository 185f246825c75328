#!/usr/bin/env bash
# Cross-builds the saver for 32-bit Windows with MinGW-w64 and runs its CTest
# suite under Wine on a private Xvfb display: the unit tests, the checks of
# the saver file, the golden hash table through maze-render.exe, the host on
# the real Windows interfaces, end-to-end runs of mazesaver.scr, and the
# downloads: the zip, and the installer installed and uninstalled for real in
# a 64-bit and a 32-bit Wine prefix of its own.
# Every Wine run has a time limit (cmake/wine-run.sh), so a hang fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs="${MAZE_JOBS:-$(nproc)}"
build=build/windows
scripts/install-deps.sh build test windows

export WINEPREFIX="$root/build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono or Gecko installer
export WINEARCH=win32
wine_run="$root/cmake/wine-run.sh"

xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# A display of our own for everything that opens windows: Xvfb picks a free
# number itself and writes it once it is ready.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || { echo "test-windows: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$display_file")"
rm -f "$display_file"

# A fresh Wine prefix, created once for the whole run. The server is kept
# alive, and its background services are started here with their output
# away from ctest's pipes, so later runs start fast.
echo "== Wine prefix"
wineserver -k >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
mkdir -p "$(dirname "$WINEPREFIX")"
timeout -k 10 300 wineboot -i </dev/null >/dev/null 2>&1
timeout -k 10 60 wineserver -w
wineserver -p </dev/null >/dev/null 2>&1
MAZE_WINE_TIMEOUT=120 "$wine_run" cmd /c exit </dev/null >/dev/null 2>&1

echo "== Windows cross build"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DMAZE_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs"
