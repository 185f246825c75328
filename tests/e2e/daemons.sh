#!/usr/bin/env bash
# The display mode for screen-saver daemons, end to end on its own Xvfb
# display per case: drawing into the root window and into a window of another
# program, following its size, ending with it, and under the real daemons
# XScreenSaver and xsecurelock.
# Usage: daemons.sh CASE MAZESAVER E2E_PROBE [MAZE_RENDER]
set -u
case_name=$1
saver=$2
probe=$3
render=${4:-}

work=$(mktemp -d)
pids=()
cleanup() {
  # Last started first: the daemons go before the X server.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() { fail_with_logs "$case_name" "$@"; }

source "$(dirname "${BASH_SOURCE[0]}")/../lib/x-tests.sh"

start_xvfb 640x480x24 "$work/display" "$work/xvfb.log" || fail "Xvfb did not start"
pids+=("$xvfb_pid")
unset MAZESAVER_BACKEND XSCREENSAVER_WINDOW WAYLAND_DISPLAY WAYLAND_SOCKET

# The bounding box of what is not black in a window (or "root"), as
# "W H left top right bottom" (right and bottom exclusive); nothing when the
# window is all black.
maze_box() {
  local source=(-root)
  [ "$1" = root ] || source=(-id "$1")
  xwd "${source[@]}" -silent 2>/dev/null |
    convert xwd:- -format '%w %h %@\n' info: 2>/dev/null |
    awk '{ split($3, g, /[x+]/); if (g[1] > 0 && g[2] > 0 && !($1 == g[1] && $2 == g[2]))
             print $1, $2, g[3], g[4], g[3] + g[1], g[4] + g[2] }'
}

# Fails unless the window shows a maze of its size: something that is not
# black, no wider or higher than seven tenths of the window (plus a border
# line), centred to within a corridor, and at least a third of the window.
expect_maze() {
  local window=$1 what=$2 box
  for _ in $(seq 100); do
    box=$(maze_box "$window")
    [ -n "$box" ] && break
    sleep 0.2
  done
  [ -n "$box" ] || fail "$what: nothing drawn"
  read -r w h left top right bottom <<<"$box"
  local mw=$((right - left)) mh=$((bottom - top))
  # The walker's glow reaches past the maze by up to about 12 pixels each
  # side at the entrance and the exit.
  [ $((mw * 10)) -le $((w * 7 + 240)) ] && [ $((mh * 10)) -le $((h * 7 + 240)) ] ||
    fail "$what: drawing $mw x $mh is larger than a maze for $w x $h"
  [ $((mw * 3)) -ge "$w" ] && [ $((mh * 3)) -ge "$h" ] ||
    fail "$what: drawing $mw x $mh is too small for $w x $h"
  local dx=$((left - (w - right))) dy=$((top - (h - bottom)))
  [ "${dx#-}" -le 40 ] && [ "${dy#-}" -le 40 ] ||
    fail "$what: drawing at $left,$top-$right,$bottom is not centred in $w x $h"
}

# The saver processes started by a process, at any depth: the process tree
# under one we started, matched by the executable's path.
saver_pids_under() {
  local exe
  exe=$(readlink -f "$saver")
  local queue=("$1") found=()
  while [ ${#queue[@]} -gt 0 ]; do
    local pid=${queue[0]}
    queue=("${queue[@]:1}")
    local children
    children=$(cat /proc/"$pid"/task/*/children 2>/dev/null)
    for child in $children; do
      queue+=("$child")
      [ "$(readlink -f /proc/"$child"/exe 2>/dev/null)" = "$exe" ] && found+=("$child")
    done
  done
  echo "${found[@]}"
}

# Waits up to $2 milliseconds for process $1 (not our child), the saver or
# what $3 names, to end.
expect_gone_ms() {
  local deadline=$(($(now_ms) + $2 * time_scale))
  while [ -e "/proc/$1" ] && [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" != Z ]; do
    [ "$(now_ms)" -le "$deadline" ] || fail "${3:-saver} $1 still running $2 ms later"
    sleep 0.05
  done
}

# A fixed seed whose mazes are quick to seed, so that a slow build (the
# sanitizers, a loaded machine) still shows a maze in good time.
start_saver() {
  "$saver" "$@" --seed 7 2>"$work/saver.err" &
  saver_pid=$!
  pids+=("$saver_pid")
}

make_window() {
  "$probe" make-window "$1" "$2" >"$work/window" &
  window_pid=$!
  pids+=("$window_pid")
  for _ in $(seq 50); do [ -s "$work/window" ] && break; sleep 0.1; done
  window=$(head -n1 "$work/window")
  [ -n "$window" ] || fail "no test window"
}

# A home for a daemon run as an unprivileged user: XScreenSaver runs no
# display mode as root.
# The daemon runs as nobody (XScreenSaver starts no display mode as root),
# with a home of its own and a copy of the saver that nobody can run: the
# build tree may lie under a folder only root may enter.
daemon_home() {
  chmod 755 "$work"
  mkdir -p "$work/home" "$work/bin"
  chown nobody:nogroup "$work/home"
  cp "$saver" "$work/bin/mazesaver"
  chmod 755 "$work/bin" "$work/bin/mazesaver"
  saver="$work/bin/mazesaver"
}
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$work/home" "$@"; }

# The frame a window of width x height shows, hashed as maze-render hashes
# its frames: bottom-up rows of blue, green, red, each padded to 4 bytes.
shown_hash() {
  xwd -id "$1" -silent | convert xwd:- -depth 8 rgb:- | python3 -c '
import sys
w, h = int(sys.argv[1]), int(sys.argv[2])
data = sys.stdin.buffer.read()
stride = (w * 3 + 3) // 4 * 4
out = bytearray()
for y in range(h - 1, -1, -1):
    row = data[y * w * 3:(y + 1) * w * 3]
    bgr = bytearray(len(row))
    bgr[0::3], bgr[1::3], bgr[2::3] = row[2::3], row[1::3], row[0::3]
    out += bgr + bytes(stride - w * 3)
value = 0xcbf29ce484222325
for byte in out:
    value = ((value ^ byte) * 0x100000001b3) & 0xffffffffffffffff
print("%016x" % value)' "$2" "$3"
}

# The frames maze-render draws for a window of the size with the seed
# start_saver gives, into $work/frames.
render_frames() {
  [ -x "$render" ] || fail "no maze-render at '$render'"
  "$render" --size "$1" --seed 7 --hash --mazes 3 2>/dev/null |
    awk '{ print $NF }' | sort -u >"$work/frames"
  [ -s "$work/frames" ] || fail "maze-render printed no frames"
}

case "$case_name" in
root_window)
  # No daemon: the whole screen, then SIGTERM within a second.
  start_saver --root
  expect_maze root "root window"
  kill -0 "$saver_pid" || fail "ended early"
  kill -TERM "$saver_pid"
  expect_exit_ms 1000
  ;;

window_id_hex_and_resize)
  make_window 240 180
  start_saver --window-id "$(printf '0x%x' "$window")"
  expect_maze "$window" "240 x 180 window"
  # A new size: a new maze that fits it.
  xdotool windowsize "$window" 520 300
  sleep 0.5
  expect_maze "$window" "window resized to 520 x 300"
  read -r w h _ <<<"$(maze_box "$window")"
  [ "$w $h" = "520 300" ] || fail "window is $w x $h"
  # The daemon destroys its window: the saver ends with 0.
  kill "$window_pid"
  expect_exit_ms 2000
  ;;

exposed_window)
  # Another window covers part of the saver's and goes away: once the saver
  # has painted, the window shows a whole frame again, one of the frames
  # maze-render draws for the size and seed (the server fills what was
  # uncovered with the window's grey background until then).
  render_frames 240x180
  make_window 240 180
  start_saver --window-id "$window"
  expect_maze "$window" "240 x 180 window"
  for round in 1 2 3; do
    "$probe" make-window 120 90 >"$work/cover" &
    cover_pid=$!
    pids+=("$cover_pid")
    sleep 0.5
    kill "$cover_pid"
    wait "$cover_pid" 2>/dev/null
    sleep 0.3
    # Held still while the picture is read: whatever it shows then was
    # presented whole.
    kill -STOP "$saver_pid"
    hash=$(shown_hash "$window" 240 180)
    kill -CONT "$saver_pid"
    grep -qx "$hash" "$work/frames" || fail "round $round: the window shows no frame of the maze ($hash)"
  done
  ;;

held_presentations)
  # The X server holds each refresh's presentation until its time (the SYNC
  # extension's server clock), so the saver's main thread sleeps through
  # several refreshes at a time: at 60 Hz about 15 wake-ups a second instead
  # of 60. The window shows whole frames of the maze all the same, and
  # without SYNC (MAZESAVER_NO_SYNC) the saver wakes for every refresh.
  render_frames 240x180
  make_window 240 180
  start_saver --window-id "$window"
  expect_maze "$window" "240 x 180 window"
  sleep 1
  wakes=$(wakes_per_second "$saver_pid")
  [ "$wakes" -le 30 ] || fail "with presentations held the saver woke $wakes times a second"
  for round in 1 2 3; do
    kill -STOP "$saver_pid"
    hash=$(shown_hash "$window" 240 180)
    kill -CONT "$saver_pid"
    grep -qx "$hash" "$work/frames" || fail "round $round: the window shows no frame of the maze ($hash)"
    sleep 0.3
  done
  kill -TERM "$saver_pid"
  expect_exit_ms 1000
  MAZESAVER_NO_SYNC=1 start_saver --window-id "$window"
  sleep 1
  expect_maze "$window" "240 x 180 window without SYNC"
  wakes=$(wakes_per_second "$saver_pid")
  [ "$wakes" -ge 40 ] || fail "without SYNC the saver woke only $wakes times a second"
  kill -STOP "$saver_pid"
  hash=$(shown_hash "$window" 240 180)
  kill -CONT "$saver_pid"
  grep -qx "$hash" "$work/frames" || fail "without SYNC the window shows no frame of the maze ($hash)"
  kill -TERM "$saver_pid"
  expect_exit_ms 1000
  ;;

environment_window_decimal)
  make_window 200 150
  XSCREENSAVER_WINDOW=$window start_saver --root
  expect_maze "$window" "window from XSCREENSAVER_WINDOW"
  # The rest of the screen is untouched: no window of its own.
  xwd -root -silent | convert xwd:- -crop 40x30+0+0 -format '%[fx:maxima]' info: >"$work/corner"
  [ "$(cat "$work/corner")" = 0 ] || fail "drew outside the window"
  kill -TERM "$saver_pid"
  expect_exit_ms 1000
  ;;

seed_alone_with_daemon_window)
  # Only --seed, and the daemon's window in XSCREENSAVER_WINDOW: the display
  # mode draws into that window. No full-screen saver of its own comes up,
  # and the pointer stays visible.
  make_window 200 150
  XSCREENSAVER_WINDOW=$window start_saver
  expect_maze "$window" "window from XSCREENSAVER_WINDOW with --seed alone"
  [ "$("$probe" count-savers)" = 0 ] || fail "a saver window of its own"
  "$probe" cursor-hidden && fail "pointer hidden"
  xwd -root -silent | convert xwd:- -crop 40x30+0+0 -format '%[fx:maxima]' info: >"$work/corner"
  [ "$(cat "$work/corner")" = 0 ] || fail "drew outside the window"
  kill -TERM "$saver_pid"
  expect_exit_ms 1000
  ;;

input_ignored)
  # Keys, clicks and pointer motion end nothing; the pointer stays visible.
  make_window 300 200
  start_saver --window-id "$window"
  expect_maze "$window" "window"
  xdotool mousemove 100 100 mousemove 300 250 click 1 click 3 key a key Escape
  sleep 0.5
  kill -0 "$saver_pid" 2>/dev/null || fail "ended on input"
  "$probe" cursor-hidden && fail "pointer hidden"
  kill -TERM "$saver_pid"
  expect_exit_ms 1000
  ;;

connection_lost)
  start_saver --root
  expect_maze root "root window"
  kill "$xvfb_pid"
  expect_exit_ms 3000
  ;;

probes_while_starting)
  # A probe that leaves just as the saver connects, as xwd, xdotool and
  # xscreensaver-command do in these tests while a saver or a daemon starts:
  # the probe holds the server, so that the saver's connection is still
  # being set up when the probe goes, and the saver starts all the same.
  "$probe" grab-server 2000 >"$work/grab" &
  probe_pid=$!
  for _ in $(seq 50); do [ -s "$work/grab" ] && break; sleep 0.1; done
  [ -s "$work/grab" ] || fail "the probe did not grab the server"
  start_saver --root
  wait "$probe_pid"
  expect_maze root "root window after a probe left"
  kill -TERM "$saver_pid"
  expect_exit_ms 1000
  ;;

bad_windows)
  # A clear message and a non-zero exit, at once.
  for args in "--window-id 0x3fffff" "--window-id 12abc" "--window-id 0" "--window-id" \
              "--root --window-id 7" "--root --frobnicate"; do
    started=$(now_ms)
    # shellcheck disable=SC2086
    timeout 10 "$saver" $args 2>"$work/message"
    code=$?
    [ "$code" != 0 ] && [ "$code" != 124 ] || fail "'$args' gave exit code $code"
    grep -q '^mazesaver: ' "$work/message" || fail "'$args' gave no message"
    [ $(($(now_ms) - started)) -le 3000 ] || fail "'$args' took too long"
  done
  XSCREENSAVER_WINDOW=0xzz timeout 10 "$saver" -root 2>"$work/message"
  [ $? = 2 ] && grep -q XSCREENSAVER_WINDOW "$work/message" || fail "bad XSCREENSAVER_WINDOW"
  DISPLAY= timeout 10 "$saver" --root 2>"$work/message"
  [ $? = 1 ] && grep -q "cannot open the X display" "$work/message" || fail "no display"
  ;;

xscreensaver)
  command -v xscreensaver >/dev/null || fail "xscreensaver is not installed"
  daemon_home
  cat >"$work/home/.xscreensaver" <<XS
mode: one
selected: 0
timeout: 0:30:00
lock: False
splash: False
fade: False
unfade: False
programs: $saver --root --seed 7 \n
XS
  chown nobody:nogroup "$work/home/.xscreensaver"
  as_nobody xscreensaver -no-splash -verbose >"$work/xscreensaver.log" 2>&1 &
  daemon_pid=$!
  pids+=("$daemon_pid")
  # The daemon takes commands once its own window (the one carrying
  # _SCREENSAVER_VERSION) is on the root window, which is what
  # xscreensaver-command looks for; commands sent from then on wait in its
  # queue until its main loop reads them.
  for _ in $(seq 100); do
    kill -0 "$daemon_pid" 2>/dev/null || fail "XScreenSaver ended at start"
    as_nobody xscreensaver-command -time >/dev/null 2>&1 && break
    sleep 0.2
  done
  as_nobody xscreensaver-command -select 1 >/dev/null 2>&1 || fail "xscreensaver-command -select"
  found=""
  for _ in $(seq 50); do
    found=$(saver_pids_under "$daemon_pid")
    [ -n "$found" ] && break
    sleep 0.2
  done
  [ -n "$found" ] || fail "XScreenSaver started no mazesaver"
  expect_maze root "screen under XScreenSaver"
  # The daemon stops display modes through its xscreensaver-gfx process,
  # which sends each one SIGTERM and then ends. That process has been seen
  # to take four seconds on a busy machine to act on the daemon's own
  # SIGTERM: the saver's time to end counts from when it was told to, that
  # is from the end of its parent.
  parents=()
  for pid in $found; do parents+=("$(awk '{ print $4 }' "/proc/$pid/stat")"); done
  as_nobody xscreensaver-command -deactivate >/dev/null 2>&1 || fail "xscreensaver-command -deactivate"
  for parent in "${parents[@]}"; do
    expect_gone_ms "$parent" 30000 "xscreensaver-gfx, the saver's parent,"
  done
  for pid in $found; do expect_gone_ms "$pid" 2000; done
  ;;

xsecurelock)
  command -v xsecurelock >/dev/null || fail "xsecurelock is not installed"
  XSECURELOCK_SAVER=$(readlink -f "$saver") XSECURELOCK_NO_COMPOSITE=1 \
    xsecurelock >"$work/xsecurelock.log" 2>&1 &
  daemon_pid=$!
  pids+=("$daemon_pid")
  found=""
  for _ in $(seq 50); do
    found=$(saver_pids_under "$daemon_pid")
    [ -n "$found" ] && break
    sleep 0.2
  done
  [ -n "$found" ] || fail "xsecurelock started no mazesaver"
  expect_maze root "screen under xsecurelock"
  # The locker ends (as when the user has unlocked): so does the saver.
  kill -TERM "$daemon_pid"
  for pid in $found; do expect_gone_ms "$pid" 2000; done
  ;;

*)
  fail "unknown case"
  ;;
esac
echo "ok ($case_name)"
