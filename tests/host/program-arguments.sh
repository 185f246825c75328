#!/bin/sh
# The program's own options, run as a user would run them (no display, so a
# wrongly started full-screen saver shows up as its message and exit code 0
# instead of taking a screen).
# Usage: tests/host/program-arguments.sh <mazesaver>
saver=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
# expect <exit code> <what stdout starts with, or -> <what stderr holds, or -> [XSCREENSAVER_WINDOW=…] -- args…
expect() {
  code=$1 out=$2 err=$3
  shift 3
  window=
  case "$1" in XSCREENSAVER_WINDOW=*) window=${1#*=}; shift ;; esac
  shift  # --
  if [ -n "$window" ]; then
    env -u DISPLAY MAZESAVER_REGISTRY="$work/registry" XSCREENSAVER_WINDOW="$window" \
      timeout 10 "$saver" "$@" >"$work/out" 2>"$work/err"
  else
    env -u DISPLAY -u XSCREENSAVER_WINDOW MAZESAVER_REGISTRY="$work/registry" \
      timeout 10 "$saver" "$@" >"$work/out" 2>"$work/err"
  fi
  rc=$?
  problem=
  [ "$rc" = "$code" ] || problem="exit $rc, not $code"
  if [ "$out" = - ]; then
    [ -s "$work/out" ] && problem="$problem; wrote to standard output"
  else
    head -n1 "$work/out" | grep -q "^$out" || problem="$problem; standard output does not start with '$out'"
  fi
  if [ "$err" = - ]; then
    [ -s "$work/err" ] && problem="$problem; wrote to standard error"
  else
    grep -qF -- "$err" "$work/err" || problem="$problem; no '$err' on standard error"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL: mazesaver $* (XSCREENSAVER_WINDOW=${window:-unset}): $problem"
    sed 's/^/  stdout: /' "$work/out"
    sed 's/^/  stderr: /' "$work/err"
    status=1
  fi
}
expect 2 - "mazesaver: --seed needs --root or --window-id" -- --seed 7
expect 2 - "mazesaver: unknown argument '--size'" -- --size 640x480
expect 2 - "mazesaver: unknown argument '--preview'" -- --preview
expect 2 - "mazesaver: unknown argument '--bogus'" XSCREENSAVER_WINDOW=0x400001 -- --bogus
expect 0 "usage: mazesaver" - -- --help
expect 0 "mazesaver [0-9]*\.[0-9]*\.[0-9]*$" - -- --version
# The daemon's window with a seed: the display mode, which finds no display.
expect 1 - "cannot open the X display" XSCREENSAVER_WINDOW=0x400001 -- --seed 7
expect 1 - "cannot open the X display" -- --root --seed 00000000001
exit $status
