#!/usr/bin/env bash
# mazesaver.scr /s under Wine on an X server with two monitors: Xephyr with
# two screens joined by Xinerama (640x480 at 0,0 and 480x360 at 640,0),
# nested in a private Xvfb. Wine reads the monitors from Xinerama; the saver
# window covers the primary, a black window of its own class the other, and
# input there closes the saver through the same password check.
# Usage: monitors-wine.sh CASE MAZESAVER.SCR WINTOOL.EXE WINE-RUN.SH PREFIX
# PREFIX: a Wine prefix of its own: Wine keeps the monitors it found per
# running prefix, so this one must not be shared with tests on another display.
set -u
set -o pipefail
case_name=$1
scr=$2
wintool=$3
wine_run=$4
export WINEPREFIX=$5

work=$(mktemp -d)
xvfb_pid=""
xephyr_pid=""
saver_pid=""
cleanup() {
  [ -n "$saver_pid" ] && kill "$saver_pid" 2>/dev/null
  wineserver -k >/dev/null 2>&1
  for pid in $xephyr_pid $xvfb_pid; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL ($case_name): $*" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/../lib/x-tests.sh"

start_two_monitors

# A Wine session of this prefix still bound to an earlier display goes first.
wineserver -k >/dev/null 2>&1
run() { MAZE_WINE_TIMEOUT=${timeout:-60} "$wine_run" "$@" </dev/null 2>/dev/null | tr -d '\r'; }

monitors=$(timeout=400 run "$wintool" monitors)
[ "$monitors" = "$(printf '640x480+0+0 primary\n480x360+640+0')" ] ||
  fail "Wine lists the monitors as: $(echo "$monitors" | tr '\n' ';')"
if [ "$case_name" = walk ]; then echo "ok: $case_name"; exit 0; fi

set_password_flag() {
  if [ "$1" = none ]; then
    run reg delete 'HKCU\Control Panel\desktop' /v ScreenSaveUsePassword /f >/dev/null
  else
    run reg add 'HKCU\Control Panel\desktop' /v ScreenSaveUsePassword /t REG_DWORD /d "$1" /f >/dev/null
  fi
}
saver_windows() { run "$wintool" windows | sort; }
expected=$(printf '480x360+640+0 ZORV.qhx.monitor\n640x480+0+0 ZORV.qhx')

start_full_screen() {
  xdotool mousemove 100 100
  ( MAZE_WINE_TIMEOUT=90 "$wine_run" "Z:$scr" /s >/dev/null 2>&1; echo $? >"$work/code" ) &
  saver_pid=$!
  for _ in $(seq 100); do [ "$(saver_windows)" = "$expected" ] && return 0; sleep 0.2; done
  fail "saver windows: $(saver_windows | tr '\n' ';')"
}
expect_exit() {
  for _ in $(seq $(($1 * 10))); do
    if [ -s "$work/code" ]; then
      [ "$(cat "$work/code")" = 0 ] || fail "exit code $(cat "$work/code")"
      saver_pid=""
      [ -z "$(saver_windows)" ] || fail "windows left: $(saver_windows | tr '\n' ';')"
      return 0
    fi
    sleep 0.1
  done
  fail "still running after $1 s"
}
check_picture() {
  import -window root "$work/shot.png" || fail "no screenshot"
  white=$(convert "$work/shot.png" -crop 640x480+0+0 +repage -fill black +opaque white \
          -fill white -opaque white -format '%[fx:round(mean*w*h)]' info:)
  brightest=$(convert "$work/shot.png" -crop 480x360+640+0 +repage -format '%[max]' info:)
  [ "$white" -gt 500 ] || fail "no maze on the primary monitor ($white white pixels)"
  [ "$brightest" = 0 ] || fail "the second monitor is not black (brightest $brightest)"
}

case "$case_name" in
  click)
    set_password_flag none
    start_full_screen
    sleep 1
    check_picture
    xdotool mousemove 700 100 click 1
    expect_exit 15
    ;;
  password)
    # No PASSWORD.CPL in this prefix: with a password in use, a click on the
    # second monitor shows the failure message and the saver runs on.
    set_password_flag 1
    start_full_screen
    xdotool mousemove 700 100 click 1
    box=$(run "$wintool" messagebox 15)
    echo "$box" | grep -qx "text パスワードを確認できません" || fail "message: $box"
    sleep 1
    [ -s "$work/code" ] && fail "the saver ended after the refused close"
    [ "$(saver_windows)" = "$expected" ] || fail "windows after refusal: $(saver_windows | tr '\n' ';')"
    set_password_flag none
    xdotool mousemove 750 150 click 3
    expect_exit 15
    ;;
  *) fail "unknown case" ;;
esac
echo "ok: $case_name"
