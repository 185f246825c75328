#!/usr/bin/env bash
# Runs a Windows program under Wine with a time limit, so that a hung run
# fails instead of blocking. Used as the cross build's test emulator.
#   MAZE_WINE_TIMEOUT  seconds before the program is stopped (default 120)
#   WINEPREFIX         defaults to build/wine-prefix in the source tree
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export WINEPREFIX="${WINEPREFIX:-$(dirname "$here")/build/wine-prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEARCH=win32
limit="${MAZE_WINE_TIMEOUT:-120}"
if [ $# -eq 0 ]; then
  echo "usage: wine-run.sh program.exe [arguments...]" >&2
  exit 2
fi
# A missing prefix is created once, under a lock, so that parallel tests do
# not race to create it.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      timeout -k 10 300 wineboot -i >/dev/null 2>&1
      timeout -k 10 60 wineserver -w
    fi
  ) 9>"$WINEPREFIX.lock"
fi
timeout -k 10 "$limit" wine "$@"
status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "wine-run.sh: $1 stopped after ${limit} s" >&2
fi
exit "$status"
