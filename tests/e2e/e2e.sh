#!/usr/bin/env bash
# One end-to-end case of mazesaver on its own Xvfb display.
# Usage: e2e.sh CASE MAZESAVER E2E_PROBE
set -u
case_name=$1
saver=$2
probe=$3

work=$(mktemp -d)
saver_pid=""
xvfb_pid=""
helper_pid=""
cleanup() {
  for pid in $saver_pid $helper_pid $xvfb_pid; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL ($case_name): $*" >&2; exit 1; }

# Xvfb picks a free display itself and writes its number when ready.
Xvfb -displayfd 5 -screen 0 640x480x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
export MAZESAVER_REGISTRY="$work/registry"
export MAZESAVER_LIBRARY_PATH="$work/libraries"
unset MAZESAVER_BACKEND

start_saver() {
  "$saver" "$@" 2>"$work/saver.err" &
  saver_pid=$!
}

# Waits up to $1 seconds for the saver to end; fails unless its code is 0.
expect_exit() {
  for _ in $(seq $(($1 * 10))); do
    if ! kill -0 "$saver_pid" 2>/dev/null; then
      wait "$saver_pid"
      local code=$?
      saver_pid=""
      [ "$code" = 0 ] || fail "exit code $code"
      return 0
    fi
    sleep 0.1
  done
  fail "still running after $1 s"
}

expect_running() {
  sleep "$1"
  kill -0 "$saver_pid" 2>/dev/null || fail "ended, but should run on"
}

start_full_screen() {
  start_saver /s
  timeout 15 "$probe" wait-saver >/dev/null || fail "no saver window"
  sleep 0.3
}

# Returns at once (within 3 s) with code 0.
expect_quick_exit() {
  local started=$SECONDS
  timeout 10 "$saver" "$@"
  local code=$?
  [ "$code" = 0 ] || fail "'$*' gave $code"
  [ $((SECONDS - started)) -le 3 ] || fail "'$*' took too long"
}

set_password_flag() {
  mkdir -p "$MAZESAVER_REGISTRY/HKEY_CURRENT_USER/Control Panel/desktop"
  printf "$1" >"$MAZESAVER_REGISTRY/HKEY_CURRENT_USER/Control Panel/desktop/ScreenSaveUsePassword"
}

case "$case_name" in
  shows_maze)
    "$probe" cursor-hidden && fail "pointer hidden before start"
    start_full_screen
    first=$("$probe" shot) || fail "no maze on screen: $first"
    sleep 0.2
    second=$("$probe" shot) || fail "no maze on screen: $second"
    [ "${first%% *}" != "${second%% *}" ] || fail "picture does not change"
    "$probe" cursor-hidden || fail "pointer visible"
    xdotool key a
    expect_exit 5
    "$probe" cursor-hidden && fail "pointer still hidden after exit"
    ;;
  key_press)
    start_full_screen; xdotool key space; expect_exit 5 ;;
  left_click)
    start_full_screen; xdotool click 1; expect_exit 5 ;;
  right_click)
    start_full_screen; xdotool click 3; expect_exit 5 ;;
  mouse_move)
    eval "$(xdotool getmouselocation --shell)"
    start_full_screen
    # Many moves that stay within 3 pixels in at least one direction.
    for step in 1 2 3 4 5; do
      xdotool mousemove $((X + 3)) $((Y + 3)); sleep 0.05
      xdotool mousemove $((X - 3)) $((Y - 3)); sleep 0.05
      xdotool mousemove $((X + 200)) $((Y + 2)); sleep 0.05
      xdotool mousemove $((X - 1)) $((Y - 150)); sleep 0.05
    done
    expect_running 0.5
    xdotool mousemove $((X + 4)) $((Y - 4))
    expect_exit 5
    ;;
  single_instance)
    start_full_screen
    for switch in /s /p /c /a; do expect_quick_exit "$switch"; done
    # /a showed no message either: it ended before reading its switch.
    timeout 1 "$probe" wait-message >/dev/null && fail "a message box appeared"
    expect_running 0.2
    ;;
  configure)
    expect_quick_exit /c
    expect_quick_exit /c:1234
    ;;
  preview)
    "$probe" make-window 200 150 >"$work/window" &
    helper_pid=$!
    for _ in $(seq 50); do [ -s "$work/window" ] && break; sleep 0.1; done
    window=$(head -n1 "$work/window")
    [ -n "$window" ] || fail "no test window"
    start_saver /p "$window"
    sleep 1
    "$probe" has-white "$window" >/dev/null || fail "no maze in the preview window"
    kill "$helper_pid"; wait "$helper_pid" 2>/dev/null; helper_pid=""
    expect_exit 5
    ;;
  change_password)
    start_saver /a
    message=$(timeout 15 "$probe" wait-message) || fail "no message box"
    [ "$message" = "$(printf 'ZORV\nMPR.DLLが見つかりません')" ] || fail "message was: $message"
    expect_running 0.3
    xdotool key Return
    expect_exit 5
    ;;
  password_failure)
    set_password_flag '\001'
    start_full_screen
    xdotool key a
    message=$(timeout 15 "$probe" wait-message) || fail "no message box"
    [ "$message" = "$(printf '設定値取得エラー\nパスワードを確認できません')" ] ||
      fail "message was: $message"
    first=$("$probe" shot | cut -d' ' -f1)
    sleep 0.3
    second=$("$probe" shot | cut -d' ' -f1)
    [ "$first" != "$second" ] || fail "animation stopped under the message box"
    xdotool key Return
    expect_running 1
    ;;
  connection_lost)
    start_full_screen
    kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=""
    expect_exit 5
    ;;
  *)
    fail "unknown case" ;;
esac
echo "ok: $case_name"
