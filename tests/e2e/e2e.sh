#!/usr/bin/env bash
# One end-to-end case of mazesaver on its own Xvfb display.
# Usage: e2e.sh CASE MAZESAVER E2E_PROBE [COMPONENTS]
# COMPONENTS: a folder holding a test PASSWORD.CPL, whose answer is taken
# from MAZESAVER_TEST_CPL_ANSWER (0 refuses, 1 accepts).
set -u
case_name=$1
saver=$2
probe=$3
components=${4:-}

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
source "$(dirname "${BASH_SOURCE[0]}")/../lib/x-tests.sh"

start_xvfb 640x480x24 "$work/display" "$work/xvfb.log" || fail "Xvfb did not start"
export MAZESAVER_REGISTRY="$work/registry"
export MAZESAVER_LIBRARY_PATH="$work/libraries"
unset MAZESAVER_BACKEND WAYLAND_DISPLAY WAYLAND_SOCKET

start_saver() {
  "$saver" "$@" 2>"$work/saver.err" &
  saver_pid=$!
}

# Starts a preview inside a window of the probe's, checks that the maze is
# drawn there, then destroys that window.
preview_then_destroy_parent() {
  "$probe" make-window 200 150 >"$work/window" &
  helper_pid=$!
  for _ in $(seq 50); do [ -s "$work/window" ] && break; sleep 0.1; done
  window=$(head -n1 "$work/window")
  [ -n "$window" ] || fail "no test window"
  start_saver /p "$window"
  sleep 1
  "$probe" has-white "$window" >/dev/null || fail "no maze in the preview window"
  kill "$helper_pid"; wait "$helper_pid" 2>/dev/null; helper_pid=""
}

# Like start_saver, with SIGINT handled as by default: a script's background
# jobs otherwise start with it ignored, and an ignored signal stays ignored.
start_saver_interruptible() {
  env --default-signal=INT "$saver" "$@" 2>"$work/saver.err" &
  saver_pid=$!
}

# Like start_saver, through a shell that records the processor time the
# saver used in all (user and system, milliseconds) in $work/cpu when it
# ends; the saver's own process id goes to $work/child.
start_saver_measured() {
  bash -c '"$0" "$@" 2>"'"$work"'/saver.err" & child=$!
           echo "$child" >"'"$work"'/child"
           wait "$child"; code=$?
           times >"'"$work"'/times"
           tail -n1 "'"$work"'/times" | tr "ms" "  " |
             awk "{ printf \"%d\n\", (\$1 * 60 + \$2 + \$3 * 60 + \$4) * 1000 }" >"'"$work"'/cpu"
           exit "$code"' "$saver" "$@" &
  saver_pid=$!
  for _ in $(seq 50); do [ -s "$work/child" ] && break; sleep 0.1; done
}

# Processor time a running process has used so far, in milliseconds.
cpu_ms() {
  local ticks
  ticks=$(awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null) || return 1
  echo $((ticks * 1000 / $(getconf CLK_TCK)))
}

# The processor time the saver spends over $1 seconds of running stays below
# $2 milliseconds: it waits rather than spins.
expect_idle() {
  local pid=$1 before after
  before=$(cpu_ms "$pid") || fail "no process $pid"
  sleep "$2"
  after=$(cpu_ms "$pid") || fail "process $pid ended"
  [ $((after - before)) -le "$3" ] || fail "used $((after - before)) ms of processor time in $2 s"
}

use_test_component() {
  [ -n "$components" ] || fail "no test PASSWORD.CPL folder given"
  export MAZESAVER_LIBRARY_PATH="$components"
  export MAZESAVER_TEST_CPL_ANSWER=$1
}


expect_running() {
  sleep "$1"
  kill -0 "$saver_pid" 2>/dev/null || fail "ended, but should run on"
}

start_full_screen() {
  start_saver /s
  timeout 15 "$probe" wait-saver >/dev/null || fail "no saver window"
  # The window exists before the saver has read where the pointer is (it
  # does so just before hiding it): moves made before that would count from
  # the wrong place on a slow or busy machine.
  for _ in $(seq 100); do "$probe" cursor-hidden && break; sleep 0.1; done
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
    preview_then_destroy_parent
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
  connection_lost | connection_killed)
    # The X server ends (politely, or killed outright) under a running
    # saver: it exits with 0 within a second, using next to no processor
    # time on the way.
    start_saver_measured /s
    timeout 15 "$probe" wait-saver >/dev/null || fail "no saver window"
    sleep 0.3
    child=$(cat "$work/child")
    before=$(cpu_ms "$child") || fail "saver not running"
    signal=TERM; [ "$case_name" = connection_killed ] && signal=KILL
    kill -s "$signal" "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=""
    expect_exit_ms 1000
    after=$(cat "$work/cpu")
    [ $((after - before)) -le 500 ] || fail "used $((after - before)) ms after the server went"
    ;;
  preview_parent_gone)
    preview_then_destroy_parent
    expect_exit_ms 1000
    ;;
  image_failure)
    # No images: a black screen that stays black, and a key still ends it.
    export MAZESAVER_FAULTS=image
    start_full_screen
    "$probe" black >/dev/null || fail "screen not black"
    sleep 1
    "$probe" black >/dev/null || fail "something was drawn"
    kill -0 "$saver_pid" 2>/dev/null || fail "saver ended"
    xdotool key a
    expect_exit 5
    ;;
  timer_failure)
    # No timer: nothing is shown or animated and the saver sits idle, but a
    # key still ends it.
    export MAZESAVER_FAULTS=timer
    start_full_screen
    "$probe" black >/dev/null || fail "screen not black"
    expect_idle "$saver_pid" 1 100
    "$probe" black >/dev/null || fail "something was drawn"
    xdotool key a
    expect_exit 5
    ;;
  sigterm | sigint | sighup)
    # Asked by the system to stop: even with a password in use and a
    # component that refuses every close, the saver ends with 0 within a
    # second and gives the pointer back.
    set_password_flag '\001'
    use_test_component 0
    start_saver_interruptible /s
    timeout 15 "$probe" wait-saver >/dev/null || fail "no saver window"
    sleep 0.3
    "$probe" cursor-hidden || fail "pointer visible"
    signal=${case_name#sig}
    kill -s "${signal^^}" "$saver_pid"
    expect_exit_ms 1000
    "$probe" cursor-hidden && fail "pointer still hidden"
    [ ! -s "$work/saver.err" ] || fail "saver wrote: $(cat "$work/saver.err")"
    ;;
  sigterm_preview)
    "$probe" make-window 200 150 >"$work/window" &
    helper_pid=$!
    for _ in $(seq 50); do [ -s "$work/window" ] && break; sleep 0.1; done
    window=$(head -n1 "$work/window")
    start_saver /p "$window"
    sleep 1
    kill -TERM "$saver_pid"
    expect_exit_ms 1000
    ;;
  sigterm_in_message_box)
    # The password failure message is open (its own message loop runs).
    set_password_flag '\001'
    start_full_screen
    xdotool key a
    timeout 15 "$probe" wait-message >/dev/null || fail "no message box"
    kill -TERM "$saver_pid"
    expect_exit_ms 1000
    timeout 1 "$probe" wait-message >/dev/null && fail "message box still there"
    true
    ;;
  password_refused)
    # A password is in use and the component refuses: no key, click, move
    # or close request gets the saver closed, and it keeps animating.
    set_password_flag '\001'
    use_test_component 0
    start_full_screen
    saver_window=$("$probe" wait-saver)
    eval "$(xdotool getmouselocation --shell)"
    xdotool key a Escape Return space alt+F4 ctrl+c ctrl+q super
    xdotool key --delay 2 --repeat 200 x
    for button in 1 3 2 4 5; do xdotool click --repeat 20 --delay 5 "$button"; done
    for step in $(seq 30); do
      xdotool mousemove $((X + 50 + step)) $((Y + 40 + step)); sleep 0.02
    done
    "$probe" close-requests "$saver_window" 10000
    expect_running 1
    timeout 1 "$probe" wait-message >/dev/null && fail "a message box appeared"
    first=$("$probe" shot | cut -d' ' -f1)
    sleep 0.3
    second=$("$probe" shot | cut -d' ' -f1)
    [ "$first" != "$second" ] || fail "animation stopped"
    "$probe" cursor-hidden || fail "pointer visible"
    ;;
  password_accepted)
    # The same component accepting: the first key closes the saver.
    set_password_flag '\001'
    use_test_component 1
    start_full_screen
    xdotool key a
    expect_exit 5
    ;;
  grab_retried)
    # Another client holds keyboard and pointer when the saver starts, and a
    # window of another program has the focus. Once that grab ends, typed
    # keys reach the saver (whose password check runs) and never that window.
    set_password_flag '\001'
    use_test_component 0
    export MAZESAVER_TEST_CPL_LOG="$work/checks"
    xev -event keyboard >"$work/xev" 2>/dev/null &
    helper_pid="$helper_pid $!"
    typing_window=$(timeout 10 xdotool search --sync --name '^Event Tester$' | head -n1)
    [ -n "$typing_window" ] || fail "no xev window"
    xdotool windowfocus --sync "$typing_window"
    "$probe" hold-grabs >"$work/hold" &
    holder=$!
    helper_pid="$helper_pid $holder"
    for _ in $(seq 50); do [ -s "$work/hold" ] && break; sleep 0.1; done
    [ -s "$work/hold" ] || fail "the holder got no grabs"
    start_saver /s
    timeout 15 "$probe" wait-saver >/dev/null || fail "no saver window"
    sleep 2
    kill "$holder"; wait "$holder" 2>/dev/null
    sleep 0.3
    xdotool type secret
    sleep 0.5
    keys=$(grep -c '^KeyPress event' "$work/xev")
    [ "$keys" = 0 ] || fail "$keys key presses reached the other window"
    [ -s "$work/checks" ] || fail "the password check never ran"
    expect_running 0.2
    ;;
  stays_on_top)
    # Windows of other programs that appear or are raised later end up
    # below the saver again at once.
    set_password_flag '\001'
    use_test_component 0
    start_full_screen
    saver_window=$("$probe" wait-saver)
    xlogo -geometry 300x300+100+100 &
    helper_pid="$helper_pid $!"
    other=$(timeout 10 xdotool search --sync --onlyvisible --class xlogo | head -n1)
    [ -n "$other" ] || fail "xlogo did not appear"
    sleep 0.1
    [ "$("$probe" top-window)" = "$saver_window" ] || fail "xlogo covers the saver"
    xdotool windowraise "$other"
    sleep 0.1
    [ "$("$probe" top-window)" = "$saver_window" ] || fail "raised xlogo covers the saver"
    ;;
  instance_race)
    # Two savers started at the same moment: exactly one window each time.
    for round in $(seq 20); do
      "$saver" /s 2>>"$work/saver.err" & first=$!
      "$saver" /s 2>>"$work/saver.err" & second=$!
      timeout 15 "$probe" wait-saver >/dev/null || fail "round $round: no saver window"
      sleep 0.3
      count=$("$probe" count-savers)
      [ "$count" = 1 ] || fail "round $round: $count saver windows"
      xdotool key a
      for pid in $first $second; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -0 "$pid" 2>/dev/null && fail "round $round: a saver still runs after the key"
        wait "$pid" || fail "round $round: exit code $?"
      done
    done
    ;;
  no_home)
    # A user with no home folder and an empty environment: no password was
    # ever set, so input closes the saver without a message.
    [ "$(id -u)" = 0 ] || { echo "skipped: needs root to run as nobody"; exit 77; }
    home=$(getent passwd nobody | cut -d: -f6)
    [ ! -e "$home" ] || { echo "skipped: nobody's home $home exists"; exit 77; }
    chmod 755 "$work"
    cp "$saver" "$work/mazesaver"
    chmod 755 "$work/mazesaver"
    env -i DISPLAY="$DISPLAY" setpriv --reuid=nobody --regid=nogroup --clear-groups \
      "$work/mazesaver" /s 2>"$work/saver.err" &
    saver_pid=$!
    timeout 15 "$probe" wait-saver >/dev/null || fail "no saver window"
    sleep 0.3
    xdotool key a
    timeout 1 "$probe" wait-message >/dev/null && fail "a message box appeared"
    expect_exit 5
    ;;
  huge_value)
    # A six-gigabyte value (sparse) under a 4 GB address-space limit: read
    # only as far as it matters, so the saver neither crashes nor frees the
    # screen; the password is in use and the component is asked.
    set_password_flag '\001'
    truncate -s 6G "$MAZESAVER_REGISTRY/HKEY_CURRENT_USER/Control Panel/desktop/ScreenSaveUsePassword"
    use_test_component 0
    export MAZESAVER_TEST_CPL_LOG="$work/checks"
    ( ulimit -v 4000000; exec "$saver" /s ) 2>"$work/saver.err" &
    saver_pid=$!
    timeout 15 "$probe" wait-saver >/dev/null || fail "no saver window"
    sleep 0.3
    xdotool key a
    sleep 0.5
    expect_running 0.5
    [ -s "$work/checks" ] || fail "the password check never ran"
    ;;
  *)
    fail "unknown case" ;;
esac
echo "ok: $case_name"
