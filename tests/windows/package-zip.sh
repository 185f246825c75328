#!/usr/bin/env bash
# The Windows download: cpack makes mazesaver-<version>-win32.zip from this
# build; it holds exactly the saver, the renderer, README.txt and the licence,
# and its mazesaver.scr and maze-render.exe are the ones built and tested here.
# Usage: package-zip.sh BUILD-DIR VERSION MAZESAVER.SCR MAZE-RENDER.EXE LICENSE
set -u
build=$1
version=$2
scr=$3
render=$4
license=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL (package): $*" >&2; exit 1; }

cpack -G ZIP -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(tail -n5 "$work/cpack.log")"
zip="$work/mazesaver-$version-win32.zip"
[ -f "$zip" ] || fail "no $(basename "$zip"): $(ls "$work")"
listed=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[ "$listed" = "LICENSE.txt README.txt maze-render.exe mazesaver.scr " ] || fail "zip holds: $listed"
unzip -p "$zip" mazesaver.scr | cmp - "$scr" || fail "mazesaver.scr differs from the tested one"
unzip -p "$zip" maze-render.exe | cmp - "$render" || fail "maze-render.exe differs from the built one"
unzip -p "$zip" LICENSE.txt | cmp - "$license" || fail "the licence differs"
readme=$(unzip -p "$zip" README.txt)
for text in "right-click mazesaver.scr" "SysWOW64" "System32"; do
  echo "$readme" | grep -qi "$text" || fail "README.txt does not mention $text"
done
echo "ok: $(basename "$zip"): $listed"
