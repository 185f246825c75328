#!/usr/bin/env bash
# Builds the web page: the canvas and maze folders and web/maze_web.cpp
# compiled to WebAssembly with Debian's emscripten, next to the page's own
# files. Serve the folder with any static server and open index.html.
# Usage: scripts/build-web.sh [output folder]   (default: build/web)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/web}

if ! command -v emcc >/dev/null; then
  echo "build-web: emcc not found (scripts/install-deps.sh web installs emscripten)" >&2
  exit 2
fi
# Debian's emcc runs tools written for node that need acorn from Debian's
# module folder, which a node installed elsewhere does not search.
if [ -d /usr/share/nodejs ]; then
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
fi
mkdir -p "$out"

# All sources of the two folders, so that files added to the engine are
# picked up; the literal engine in maze/literal is a test reference only.
sources=(canvas/*.cpp maze/*.cpp tools/frames.cpp web/maze_web.cpp)
exports='["_mazeWebSeed","_mazeWebStart","_mazeWebTicks","_mazeWebTickCount",
"_mazeWebTakeChanged","_mazeWebRectangle","_mazeWebHashLine"]'

emcc -std=c++17 -O2 -Wall -Wextra -fno-exceptions -I. "${sources[@]}" \
  -o "$out/maze.js" \
  -sENVIRONMENT=worker -sMODULARIZE=1 -sEXPORT_NAME=createMazeModule \
  -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB -sABORTING_MALLOC=0 \
  -sEXPORTED_FUNCTIONS="$(tr -d '\n' <<<"$exports")" \
  -sEXPORTED_RUNTIME_METHODS='["UTF8ToString"]'

cp web/index.html web/page.js web/worker.js "$out/"
echo "build-web: built $out (index.html, page.js, worker.js, maze.js, maze.wasm)"
