#!/usr/bin/env bash
# mazesaver.scr /s under Wine at 144 pixels per inch (LogPixels 144, a 150 %
# display): the program starts with its manifest, its window is DPI-aware
# and covers the whole screen in real pixels.
# This Wine treats every program as per-monitor DPI-aware, with or without a
# manifest, and never scales one: the size and awareness checked here would
# also hold without the manifest, so they show only that the manifest does
# not stop the saver from starting nor make it unaware, and that its walls
# reach the screen one pixel wide. The manifest itself
# is checked by resource_tests (its text, and the loader's reading of it).
# Usage: dpi-wine.sh MAZESAVER.SCR WINTOOL.EXE WINE-RUN.SH PREFIX
set -u
set -o pipefail
scr=$1
wintool=$2
wine_run=$3
export WINEPREFIX=$4

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL (dpi): $*" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/../lib/x-tests.sh"

start_xvfb 640x480x24 "$work/display" "$work/xvfb.log" || fail "Xvfb did not start"

wineserver -k >/dev/null 2>&1
run() { MAZE_WINE_TIMEOUT=${timeout:-60} "$wine_run" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
timeout=400 run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null
run reg delete 'HKCU\Control Panel\desktop' /v ScreenSaveUsePassword /f >/dev/null
# The setting is read when a Wine session starts.
wineserver -k >/dev/null 2>&1
tool=$(run "$wintool" dpi)
echo "a program without a manifest here: $(echo "$tool" | tr '\n' ' ')"
[ "$(echo "$tool" | sed -n 2p)" = 144 ] || fail "LogPixels 144 not in effect: $tool"

( MAZE_WINE_TIMEOUT=60 "$wine_run" "Z:$scr" /s >/dev/null 2>&1; echo $? >"$work/code" ) &
for _ in $(seq 100); do run "$wintool" saver >/dev/null && break; sleep 0.2; done
saver=$(run "$wintool" saverdpi) || fail "no saver window"
echo "the saver: $(echo "$saver" | tr '\n' ' ')"
[ "$saver" = "$(printf 'awareness 2\n640x480+0+0')" ] || fail "saver window: $saver"
sleep 1
import -window root "$work/shot.png" || fail "no screenshot"
white=$(convert "$work/shot.png" -fill black +opaque white -fill white -opaque white \
        -format '%[fx:round(mean*w*h)]' info:)
[ "$white" -gt 500 ] || fail "no maze on screen ($white white pixels)"
# Walls one pixel wide: a frame stretched by 150 % or 200 % has thousands of
# light 2 x 2 squares, the unscaled frame a handful at most (the glow).
thick=$(convert "$work/shot.png" -channel RGB -fx 'min(r,min(g,b))' -threshold 50% \
        -morphology Erode Rectangle:2x2 -format '%[fx:round(mean*w*h)]' info:)
echo "light 2 x 2 squares on screen: $thick"
[ "$thick" -lt 100 ] || fail "walls wider than one pixel ($thick pixels in light 2 x 2 squares)"
xdotool key space
for _ in $(seq 100); do [ -s "$work/code" ] && break; sleep 0.1; done
[ "$(cat "$work/code" 2>/dev/null)" = 0 ] || fail "exit code $(cat "$work/code" 2>/dev/null)"
echo "ok: dpi"
