# Shell helpers shared by the test scripts that start X servers of their own
# and run the saver on them. Sourced; the script provides fail() and, for the
# expect_ functions, saver_pid (the saver, a child of the script).

now_ms() { date +%s%3N; }

# fail_with_logs NAME MESSAGE...: says the case failed, shows the end of
# every log and error file in $work, and ends the script with status 1.
fail_with_logs() {
  local name=$1 log
  shift
  echo "FAIL ($name): $*" >&2
  for log in "$work"/*.log "$work"/*.err; do
    [ -s "$log" ] && { echo "--- $log" >&2; tail -n 30 "$log" >&2; }
  done
  exit 1
}
# Time limits on ending are multiplied by this (sanitizer builds run slower).
time_scale=${MAZE_E2E_TIME_SCALE:-1}

# The display that an X server started with "-displayfd 5 5>FILE" wrote to
# FILE once it was ready, as ":N"; status 1 when none came within 30 s (a
# machine busy compiling has taken more than 10 s to start one).
display_in() {
  for _ in $(seq 300); do [ -s "$1" ] && break; sleep 0.1; done
  [ -s "$1" ] || return 1
  echo ":$(head -n1 "$1")"
}

# A private Xvfb whose screen 0 is $1 (WxHxD), its error output in $3
# (default: discarded), any further arguments given to it as well (more
# screens): it picks a free display itself and writes the number to the file
# $2 once it is ready. Sets xvfb_pid (a child of the calling script) and
# exports DISPLAY; status 1 when it did not start in time (see display_in).
# -noreset: Xvfb otherwise resets whenever its last client leaves, and a
# reset drops every connection still being opened. A probe of the test
# (xwd, xdotool, xscreensaver-command) that ends just as the saver or a
# daemon connects would end that program with "cannot open the display"; a
# real session always has clients, and never resets under a starting saver.
start_xvfb() {
  local screen=$1 file=$2 log=${3:-/dev/null}
  shift 2
  [ $# -eq 0 ] || shift
  Xvfb -displayfd 5 -screen 0 "$screen" "$@" -nolisten tcp -noreset 5>"$file" 2>"$log" >/dev/null &
  xvfb_pid=$!
  DISPLAY=$(display_in "$file") || return 1
  export DISPLAY
}

# Two monitors on a real X server: Xephyr with two screens joined by Xinerama
# (640x480 at 0,0 and 480x360 at 640,0), nested in a private Xvfb. Logs and
# display files go to $work; sets xvfb_pid and xephyr_pid and exports DISPLAY
# as Xephyr's. Neither server resets when its last client leaves (-noreset):
# a reset drops the connections still being opened, such as the saver's.
start_two_monitors() {
  start_xvfb 1200x520x24 "$work/host-display" "$work/xvfb.log" || fail "Xvfb did not start"
  local host=$DISPLAY
  DISPLAY=$host Xephyr -displayfd 5 -screen 640x480 -screen 480x360 +xinerama -nolisten tcp -noreset \
    5>"$work/display" 2>"$work/xephyr.log" &
  xephyr_pid=$!
  DISPLAY=$(display_in "$work/display") || fail "Xephyr did not start: $(tail -n3 "$work/xephyr.log")"
  export DISPLAY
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

# Waits up to $1 milliseconds (times time_scale) for the saver to end; fails
# unless its code is $2 (default 0).
expect_exit_ms() {
  local deadline=$(($(now_ms) + $1 * time_scale))
  while kill -0 "$saver_pid" 2>/dev/null; do
    [ "$(now_ms)" -le "$deadline" ] || fail "still running $1 ms later"
    sleep 0.02
  done
  wait "$saver_pid"
  local code=$?
  saver_pid=""
  [ "$code" = "${2:-0}" ] || fail "exit code $code, expected ${2:-0}"
}

# Voluntary context switches of a process's main thread a second, over 3 s:
# how often it went to sleep and woke again.
wakes_per_second() {
  local status=/proc/$1/task/$1/status before after
  before=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$status")
  sleep 3
  after=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$status")
  echo $(((after - before) / 3))
}
