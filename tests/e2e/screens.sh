#!/usr/bin/env bash
# mazesaver on hard screens and windows, end to end on X servers of its own:
# an 8K screen that goes away (or a saver that is stopped) while a maze is
# seeded, the root window exposed and resized, windows of another depth or on
# another screen, a window of the largest size, and a server that stops
# answering while the saver sets up shared memory.
# Usage: screens.sh CASE MAZESAVER E2E_PROBE MAZE_RENDER
set -u
case_name=$1
saver=$2
probe=$3
render=$4

work=$(mktemp -d)
saver_pid=""
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -9 "${pids[i]}" 2>/dev/null; done
  wait 2>/dev/null
  # Shared memory a saver of this test left behind would outlive the test.
  for id in $(leftover_segments); do ipcrm -m "$id" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() { fail_with_logs "$case_name" "$@"; }

source "$(dirname "${BASH_SOURCE[0]}")/../lib/x-tests.sh"
unset XSCREENSAVER_WINDOW MAZESAVER_NO_SHM
export MAZESAVER_REGISTRY="$work/registry"

# Every saver this test started, for the shared-memory checks.
started_savers=()

# An Xvfb whose screen 0 is $1 (further Xvfb arguments may follow, such as
# more screens); sets xvfb_pid and DISPLAY, and the cleanup ends it.
start_screens() {
  rm -f "$work/display"
  local screen=$1
  shift
  start_xvfb "$screen" "$work/display" "$work/xvfb.log" "$@" || fail "Xvfb did not start"
  pids+=("$xvfb_pid")
}

start_saver() {
  saver_started=$(now_ms)
  "$saver" "$@" 2>"$work/saver.err" &
  saver_pid=$!
  pids+=("$saver_pid")
  started_savers+=("$saver_pid")
}

make_window() {
  rm -f "$work/window"
  "$probe" make-window "$@" >"$work/window" &
  pids+=("$!")
  window_pid=$!
  for _ in $(seq 50); do [ -s "$work/window" ] && break; sleep 0.1; done
  window=$(head -n1 "$work/window")
  [ -n "$window" ] || fail "no test window"
}

# Waits up to $1 seconds until the saver runs a second thread: a maze is
# being seeded (or solved) on a worker. Status 1 when none was seen.
wait_for_worker() {
  for _ in $(seq $(($1 * 20))); do
    [ "$(ls "/proc/$saver_pid/task" 2>/dev/null | wc -l)" -ge 2 ] && return 0
    sleep 0.05
  done
  return 1
}

# The SysV shared-memory segments that a saver of this test created.
leftover_segments() {
  local pid
  for pid in "${started_savers[@]}"; do
    awk -v pid="$pid" 'NR > 1 && $5 == pid { print $2 }' /proc/sysvipc/shm
  done
}

# Waits up to $1 milliseconds (times time_scale) until the window (or
# "root") shows one of the frames maze-render draws for its size and seed 7,
# every pixel opaque. The saver ticks at most once in 5 ms, so the frame is
# among the first (time since its start) / 5 of the renderer's.
expect_render_frame() {
  local window=$1 width=$2 height=$3 limit=$4 what=$5
  local deadline=$(($(now_ms) + limit * time_scale)) shown="" computed=-1
  while [ "$(now_ms)" -le "$deadline" ]; do
    local ticks=$((($(now_ms) - saver_started) / 5 + 1))
    shown=$("$probe" frame-hash "$window") || fail "cannot read window $window"
    read -r hash transparent <<<"$shown"
    if [ "$ticks" -gt "$computed" ]; then
      computed=$((ticks * 2 + 400))
      "$render" --size "${width}x$height" --seed 7 --ticks "$computed" --hash |
        awk '{ print $8 }' >"$work/hashes"
    fi
    [ "$transparent" = 0 ] && grep -qx "$hash" "$work/hashes" && return 0
    sleep 0.1
  done
  fail "$what: window $window shows no frame of maze-render --size ${width}x$height --seed 7" \
       "(last: hash $hash, $transparent pixels not opaque)"
}

# Fails unless the root window shows a maze laid out for its whole size:
# centred, no larger than seven tenths of it (plus a border line and the
# walker's glow), and at least a third of it. Waits up to $1 milliseconds.
expect_root_maze() {
  local what=$2
  local deadline=$(($(now_ms) + $1 * time_scale)) box=""
  while [ "$(now_ms)" -le "$deadline" ]; do
    if box=$("$probe" box root); then
      read -r w h left top right bottom <<<"$box"
      local mw=$((right - left)) mh=$((bottom - top))
      local dx=$((left - (w - right))) dy=$((top - (h - bottom)))
      [ $((mw * 10)) -le $((w * 7 + 240)) ] && [ $((mh * 10)) -le $((h * 7 + 240)) ] &&
        [ $((mw * 3)) -ge "$w" ] && [ $((mh * 3)) -ge "$h" ] &&
        [ "${dx#-}" -le 40 ] && [ "${dy#-}" -le 40 ] && return 0
    fi
    sleep 0.2
  done
  fail "$what: no maze laid out for the whole root window (last drawing: $box)"
}

# The saver is stopped in the middle of seeding a maze on an 8K screen whose
# seed walks start over for many seconds: whatever the way out, the seeding
# thread is stopped and waited for before anything it uses goes, and the
# saver exits with 0 (a crash, or a sanitizer's report, would not).
seeding_way_out() {
  local way=$1
  start_screens 7680x4320x24
  case "$way" in
  window_destroyed)
    make_window 7680 4320
    start_saver --window-id "$window" --seed 1767000746
    ;;
  full_screen)
    # The clock chooses the seed: at 8K most mazes take seconds to seed.
    start_saver /s
    ;;
  *)
    start_saver --root --seed 1767000746
    ;;
  esac
  wait_for_worker 20 || [ "$way" = full_screen ] || fail "no seeding thread"
  sleep 0.5
  kill -0 "$saver_pid" 2>/dev/null || fail "ended early"
  case "$way" in
  server_killed | full_screen) kill -9 "$xvfb_pid" ;;
  sigterm) kill -TERM "$saver_pid" ;;
  window_destroyed) kill "$window_pid" ;;
  esac
  expect_exit_ms 3000
}

# A server that stops answering just when the saver has made its first
# shared-memory segment: another client holds the server grabbed from the
# moment the saver seeds its first maze (seed 2 takes a second or two at
# 3840 x 2160), so the saver's first presentation waits for the server's
# answer to attaching the segment. Then the saver is killed, or the server.
# The segment must go with them: it was marked for removal before the
# saver asked the server to attach it.
shm_way_out() {
  local way=$1
  start_screens 640x480x24
  make_window 3840 2160
  start_saver --window-id "$window" --seed 2
  wait_for_worker 20 || fail "no seeding thread"
  "$probe" grab-server >"$work/grab" &
  local grab_pid=$!
  pids+=("$grab_pid")
  for _ in $(seq 50); do [ -s "$work/grab" ] && break; sleep 0.1; done
  [ -s "$work/grab" ] || fail "could not grab the server"
  local made=""
  for _ in $(seq $((300 * time_scale))); do
    made=$(leftover_segments)
    [ -n "$made" ] && break
    sleep 0.1
  done
  [ -n "$made" ] || fail "the saver made no shared-memory segment"
  sleep 0.3
  case "$way" in
  saver_killed)
    kill -9 "$saver_pid"
    wait "$saver_pid" 2>/dev/null
    kill "$grab_pid"
    ;;
  server_killed)
    kill -9 "$xvfb_pid"
    expect_exit_ms 3000
    ;;
  esac
  local left=""
  for _ in $(seq 50); do
    left=$(leftover_segments)
    [ -z "$left" ] && return 0
    sleep 0.1
  done
  fail "shared-memory segments left behind: $(grep -E "^ *[0-9]+ +($(echo $left | tr ' ' '|')) " /proc/sysvipc/shm)"
}

case "$case_name" in
seeding_server_killed | seeding_sigterm | seeding_window_destroyed)
  seeding_way_out "${case_name#seeding_}"
  ;;

seeding_server_killed_full_screen)
  seeding_way_out full_screen
  ;;

root_exposed)
  # Another window over part of the maze goes away: the saver draws that
  # part again, so the screen shows the renderer's frame again, for the root
  # window as the daemon's window and as a window id.
  start_screens 320x240x24
  root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
  for args in "--root" "--window-id $root"; do
    # shellcheck disable=SC2086
    start_saver $args --seed 7
    expect_render_frame root 320 240 10000 "$args"
    make_window 200 150
    for _ in $(seq 50); do
      [ "$("$probe" count-colour root 808080)" -gt 0 ] && break
      sleep 0.1
    done
    [ "$("$probe" count-colour root 808080)" -gt 0 ] || fail "$args: the other window never showed"
    kill "$window_pid"; wait "$window_pid" 2>/dev/null
    expect_render_frame root 320 240 1000 "$args, after the exposure"
    kill -TERM "$saver_pid"
    expect_exit_ms 1000
  done
  ;;

root_resized)
  # The root window changes size (RandR on a resizable Xephyr): a new maze
  # laid out for the new size, for --root and for the root's window id.
  start_xvfb 1280x1024x24 "$work/host-display" "$work/xvfb.log" || fail "Xvfb did not start"
  pids+=("$xvfb_pid")
  host=$DISPLAY
  DISPLAY=$host Xephyr -displayfd 5 -screen 640x480 -resizeable -br -nolisten tcp \
    5>"$work/display" 2>"$work/xephyr.log" &
  pids+=("$!")
  DISPLAY=$(display_in "$work/display") || fail "Xephyr did not start"
  export DISPLAY
  root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
  for args in "--root" "--window-id $root"; do
    xrandr -s 640x480 >/dev/null 2>&1
    # shellcheck disable=SC2086
    start_saver $args --seed 7
    expect_root_maze 20000 "$args"
    xrandr -s 800x600 >/dev/null 2>&1 || fail "xrandr -s 800x600"
    [ "$(xwininfo -root | awk '/Width:/ { print $2 }')" = 800 ] || fail "the screen kept its size"
    expect_root_maze 10000 "$args, after the screen grew to 800 x 600"
    kill -TERM "$saver_pid"
    expect_exit_ms 1000
  done
  ;;

argb_window | other_screen)
  # A window of a 32-bit visual with alpha (as compositing daemons make), or
  # one on the display's second screen: the frames of maze-render, opaque,
  # and nothing reported.
  if [ "$case_name" = argb_window ]; then
    start_screens 640x480x24
    make_window 240 180 argb
  else
    start_screens 640x480x24 -screen 1 400x300x24
    make_window 240 180 screen1
  fi
  start_saver --window-id "$window" --seed 7
  expect_render_frame "$window" 240 180 10000 "$case_name"
  kill -TERM "$saver_pid"
  expect_exit_ms 1000
  [ ! -s "$work/saver.err" ] || fail "saver reported: $(cat "$work/saver.err")"
  ;;

huge_window_sigterm)
  # A window of the largest size: SIGTERM while the first maze's 3 GB frame
  # is being cleared still ends the saver within a second.
  start_screens 640x480x24
  make_window 32767 32767
  start_saver --window-id "$window" --seed 7
  wait_for_worker 20 || fail "no seeding thread"
  sleep 0.3
  kill -TERM "$saver_pid"
  expect_exit_ms 1000
  ;;

shm_saver_killed | shm_server_killed)
  shm_way_out "${case_name#shm_}"
  ;;

*)
  fail "unknown case"
  ;;
esac
echo "ok ($case_name)"
