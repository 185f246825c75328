#!/usr/bin/env bash
# Builds the saver and runs it: full screen on the display when there is one,
# otherwise renders one whole maze life to an animated GIF.
set -euo pipefail
cd "$(dirname "$0")"

# Only what building and running needs; the test command installs the rest.
scripts/install-deps.sh build x11
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DMAZE_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" >/dev/null

if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && [ -x build/release/host/mazesaver ]; then
  exec build/release/host/mazesaver /s
fi

out="${MAZE_GIF:-$PWD/build/maze-life.gif}"
build/release/tools/maze-render --size 320x240 --mazes 1 --every 4 --gif "$out" "$@"
echo "Rendered one maze life to $out"
