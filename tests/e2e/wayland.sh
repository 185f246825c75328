#!/usr/bin/env bash
# The saver as a Wayland client, end to end under real compositors: sway
# headless with two outputs (HEADLESS-1 640x480 at scale 1, HEADLESS-2
# 800x600 device pixels at scale 2), screenshots taken with grim and
# compared with maze-render's frames, keys typed with wtype, the pointer
# moved through a virtual pointer; a sway nested in it whose outputs can be
# unplugged; weston's headless backend and its X11 backend in an Xvfb for
# compositors without a layer shell; KWin for fractional scaling; swayidle
# starting the saver on idle.
# sway refuses to run as root: as root, the compositor and the saver run as
# an unprivileged user made for the tests.
# Usage: wayland.sh CASE MAZESAVER MAZE_RENDER WAYLAND_POINTER
set -u
case_name=$1
saver_built=$2
render=$3
pointer_built=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
time_scale=${MAZE_E2E_TIME_SCALE:-1}

unset SWAYLOCK_PLUGIN_OUTPUT_NAME WAYLAND_SOCKET WAYLAND_DISPLAY SWAYSOCK
work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  # Last started first: the saver before the compositor.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../lib/x-tests.sh"
fail() { fail_with_logs "wayland.$case_name" "$@"; }

for tool in sway swaymsg grim wtype swayidle weston python3 Xvfb xdotool xwd convert; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh test)"
done

# The programs where the test user can run them.
mkdir -p "$work/bin"
cp "$saver_built" "$work/bin/mazesaver"
cp "$pointer_built" "$work/bin/wayland_pointer"
cp "$here/wayland_socket.py" "$work/bin/wayland_socket"
chmod 755 "$work/bin" "$work/bin/"*
saver=$work/bin/mazesaver

as_user=()
if [ "$(id -u)" = 0 ]; then
  user=mazesaver-e2e
  if ! id -u "$user" >/dev/null 2>&1; then
    # Another case may be making it at the same moment.
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
      "$user" 2>/dev/null || id -u "$user" >/dev/null 2>&1 || fail "cannot make the user $user"
  fi
  as_user=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups)
fi
mkdir -p "$work/run" "$work/home"
[ ${#as_user[@]} -gt 0 ] && chown "$user" "$work/run" "$work/home"
chmod 700 "$work/run"

# Runs a command as the test user in the compositor's session.
# Before the compositor is up neither of its variables is set.
session_env() {
  session=(env -u DISPLAY -u XSCREENSAVER_WINDOW -u MAZESAVER_BACKEND -u WAYLAND_DISPLAY
           -u SWAYSOCK HOME="$work/home" XDG_RUNTIME_DIR="$work/run")
  [ -n "${WAYLAND_DISPLAY:-}" ] && session+=(WAYLAND_DISPLAY="$WAYLAND_DISPLAY")
  [ -n "${SWAYSOCK:-}" ] && session+=(SWAYSOCK="$SWAYSOCK")
}
run() {
  session_env
  "${as_user[@]}" "${session[@]}" "$@"
}
# The same in the background: $! is then the program's own process (setpriv
# and env replace themselves by it), so signals and wait reach the program.
spawn() {
  session_env
  "${as_user[@]}" "${session[@]}" "$@" &
}

start_sway() {
  printf 'default_border none\n' >"$work/sway.conf"
  chmod 644 "$work/sway.conf"
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    spawn sway -c "$work/sway.conf" >"$work/sway.log" 2>&1
  compositor_pid=$!
  pids+=("$compositor_pid")
  for _ in $(seq 100); do
    SWAYSOCK=$(ls "$work/run"/sway-ipc.*.sock 2>/dev/null | head -n1)
    WAYLAND_DISPLAY=$(cd "$work/run" && ls wayland-* 2>/dev/null | grep -v lock | head -n1)
    [ -n "$SWAYSOCK" ] && [ -n "$WAYLAND_DISPLAY" ] && run swaymsg -t get_version >/dev/null 2>&1 &&
      break
    sleep 0.1
  done
  run swaymsg -t get_version >/dev/null 2>&1 || fail "sway did not start"
  run swaymsg create_output >/dev/null || fail "no second output"
  run swaymsg output HEADLESS-1 mode 640x480 position 0 0 >/dev/null
  # Room on its left for HEADLESS-1 to grow: grim takes what overlaps the
  # output at the higher scale.
  run swaymsg output HEADLESS-2 mode 800x600 scale 2 position 1200 0 >/dev/null
  run swaymsg -t get_outputs | grep -q '"scale": 2' || fail "HEADLESS-2 is not at scale 2"
}

# A sway nested in the headless one (its wayland backend): each of its two
# outputs, WL-1 640x480 and WL-2 480x360, is a window of the outer sway
# filling one of the outer outputs, and killing that window unplugs the
# output from the nested sway, as pulling a monitor's cable does. The
# session's variables then name the nested sway; outer_sock the outer one.
start_nested_sway() {
  start_sway
  run swaymsg output HEADLESS-2 mode 480x360 scale 1 position 640 0 >/dev/null
  run swaymsg 'workspace 2 output HEADLESS-2; workspace 1 output HEADLESS-1; workspace 1;' \
    'for_window [title="WL-2$"] move to workspace 2' >/dev/null || fail "cannot set up the outer sway"
  outer_sock=$SWAYSOCK
  local outer_display=$WAYLAND_DISPLAY nested_sock nested_display
  WLR_BACKENDS=wayland WLR_RENDERER=pixman WLR_WL_OUTPUTS=2 \
    spawn sway -c "$work/sway.conf" >"$work/nested-sway.log" 2>&1
  nested_pid=$!
  pids+=("$nested_pid")
  for _ in $(seq 100); do
    nested_sock=$(ls "$work/run"/sway-ipc.*.sock 2>/dev/null | grep -vx "$outer_sock" | head -n1)
    nested_display=$(cd "$work/run" && ls wayland-* 2>/dev/null | grep -v lock |
      grep -vx "$outer_display" | head -n1)
    [ -n "$nested_sock" ] && [ -n "$nested_display" ] &&
      SWAYSOCK=$nested_sock run swaymsg -t get_version >/dev/null 2>&1 && break
    sleep 0.1
  done
  SWAYSOCK=$nested_sock WAYLAND_DISPLAY=$nested_display
  for _ in $(seq 50); do
    [ "$(run swaymsg -r -t get_outputs | python3 -c 'import json, sys
print(" ".join("%s:%dx%d" % (o["name"], o["rect"]["width"], o["rect"]["height"])
               for o in json.load(sys.stdin)))')" = "WL-1:640x480 WL-2:480x360" ] && return 0
    sleep 0.1
  done
  fail "the nested sway's outputs are not 640x480 and 480x360"
}

# Unplugs an output of the nested sway.
unplug() {
  SWAYSOCK=$outer_sock run swaymsg "[title=\"$1\$\"] kill" >/dev/null || fail "cannot unplug $1"
}

start_saver() {
  spawn "$saver" "$@" 2>"$work/saver.err"
  saver_pid=$!
  pids+=("$saver_pid")
}

# The same on a connection to the compositor made beforehand and handed
# over in WAYLAND_SOCKET, WAYLAND_DISPLAY unset, as swaylock-plugin does.
start_saver_on_socket() {
  spawn "$work/bin/wayland_socket" "$saver" "$@" 2>"$work/saver-$(( ${#pids[@]} )).err"
  saver_pid=$!
  pids+=("$saver_pid")
}

# weston's X11 backend in an Xvfb of the output's size, 640x480: the output
# is weston's window, filling the X screen, so that xwd shows it and
# xdotool's keys and pointer moves reach the saver as weston's real input.
start_weston_x11() {
  start_xvfb 640x480x24 "$work/xdisplay" "$work/xvfb.log" || fail "Xvfb did not start"
  pids+=("$xvfb_pid")
  spawn env DISPLAY="$DISPLAY" weston --backend=x11-backend.so --use-pixman --socket=wayland-weston \
    --idle-time=0 --width=640 --height=480 >"$work/weston.log" 2>&1
  compositor_pid=$!
  pids+=("$compositor_pid")
  for _ in $(seq 100); do [ -S "$work/run/wayland-weston" ] && break; sleep 0.1; done
  [ -S "$work/run/wayland-weston" ] || fail "weston did not start"
  WAYLAND_DISPLAY=wayland-weston
}

# Writes a screenshot of an output to $work/NAME.ppm; the output "weston"
# is the X screen weston's window fills.
shot() {
  if [ "$1" = weston ]; then
    xwd -root -silent | convert xwd:- ppm:"$work/weston.ppm" 2>>"$work/grim.log" ||
      fail "no screenshot of the X screen"
    return
  fi
  run grim -t ppm -o "$1" - >"$work/$1.ppm" 2>>"$work/grim.log" || fail "grim -o $1 failed"
}

# Waits until the output shows a maze: something lit inside a black edge
# (before the saver's surface is there the compositor shows grey); its
# screenshot is then in $work/NAME.ppm.
expect_lit() {
  local box
  for _ in $(seq $((100 * time_scale))); do
    shot "$1"
    box=$(python3 "$here/shot.py" box "$work/$1.ppm")
    read -r w h left top right bottom <<<"$box"
    [ "$box" != black ] && [ "$left" -gt 0 ] && [ "$top" -gt 0 ] && [ "$right" -lt "$w" ] &&
      [ "$bottom" -lt "$h" ] && return 0
    sleep 0.1
  done
  fail "no maze shown on $1 (lit: $box)"
}

# Nothing of ours on the output: one colour all over (the compositor's).
expect_bare() {
  shot "$1"
  [ "$(python3 "$here/shot.py" colours "$work/$1.ppm")" = 1 ] || fail "something is shown on $1"
}

expect_black() {
  shot "$1"
  [ "$(python3 "$here/shot.py" hash "$work/$1.ppm")" = black ] || fail "$1 is not black"
}

# The output's screenshot is one of the frames of maze-render --size SIZE
# --seed SEED (in its first 4000 ticks, 20 s of the saver's time).
expect_frame() {
  local output=$1 size=$2 seed=$3 hash
  hash=$(python3 "$here/shot.py" hash "$work/$output.ppm")
  "$render" --size "$size" --seed "$seed" --ticks 4000 --hash >"$work/frames-$size-$seed.txt" ||
    fail "maze-render failed"
  grep -q " fnv $hash\$" "$work/frames-$size-$seed.txt" ||
    fail "$output does not show a frame of maze-render --size $size --seed $seed (hash $hash)"
}

# The output shows a maze of its size: something lit, no wider or higher
# than seven tenths of the output and a border line, at least half that,
# centred to within a corridor. Looked at again for a while: a maze just
# moved to a new output may still be on its way (seeded, then sent).
maze_of_size() {
  local box
  box=$(python3 "$here/shot.py" box "$work/$1.ppm")
  read -r w h left top right bottom <<<"$box"
  [ "$box" != black ] || { why="$1 is black"; return 1; }
  local bw=$((right - left)) bh=$((bottom - top))
  [ $((bw * 10)) -le $((w * 7 + 10)) ] && [ $((bh * 10)) -le $((h * 7 + 10)) ] &&
    [ $((bw * 20)) -ge $((w * 7)) ] && [ $((bh * 20)) -ge $((h * 7)) ] ||
    { why="$1: the maze's box ${bw}x${bh} does not fit a ${w}x${h} output"; return 1; }
  local dx=$((left - (w - right))) dy=$((top - (h - bottom)))
  [ "${dx#-}" -le 40 ] && [ "${dy#-}" -le 40 ] || { why="$1: the maze is not centred ($box)"; return 1; }
}
expect_maze_of_size() {
  local why=""
  for _ in $(seq $((50 * time_scale))); do
    maze_of_size "$1" && return 0
    sleep 0.1
    shot "$1"
  done
  maze_of_size "$1" || fail "$why"
}

# The output, set from 640x480 to 800x600, shows a maze of its new size:
# wider than the old maze could be (the old one stays shown, the
# compositor's grey around it, until the new buffer comes; the new maze has
# black all around).
expect_resized_maze() {
  for _ in $(seq $((50 * time_scale))); do
    shot "$1"
    box=$(python3 "$here/shot.py" box "$work/$1.ppm")
    read -r w h left top right bottom <<<"$box"
    [ "$w" = 800 ] && [ "$box" != black ] && [ "$left" -gt 0 ] && [ "$top" -gt 0 ] &&
      [ "$right" -lt 800 ] && [ "$bottom" -lt 600 ] && [ $((right - left)) -gt 470 ] && break
    sleep 0.2
  done
  expect_maze_of_size "$1"
}

# Waits up to $1 seconds for the saver to end; fails unless its code is 0.
expect_exit() {
  for _ in $(seq $(($1 * 10 * time_scale))); do
    if ! kill -0 "$saver_pid" 2>/dev/null; then
      wait "$saver_pid"
      local code=$?
      [ "$code" = 0 ] || fail "exit code $code"
      return 0
    fi
    sleep 0.1
  done
  fail "the saver still runs after $1 s"
}

expect_running() {
  kill -0 "$saver_pid" 2>/dev/null || { wait "$saver_pid"; fail "the saver ended (code $?)"; }
}

case "$case_name" in
  root_outputs)
    # A maze on each output at its size in device pixels, the first one's
    # frames those of maze-render with the same seed, the second one's those
    # of the next seed; on the scale-2 output frame pixels are screen pixels,
    # so its walls are one pixel wide.
    start_sway
    start_saver --root --seed 7
    expect_lit HEADLESS-1
    expect_lit HEADLESS-2
    expect_frame HEADLESS-1 640x480 7
    expect_frame HEADLESS-2 800x600 8
    # Keys end nothing here.
    run wtype -s 300 q >/dev/null 2>&1 || fail "wtype failed"
    sleep 1
    expect_running
    kill -TERM "$saver_pid"
    expect_exit 5
    ;;
  root_output_added)
    # An output plugged in while it runs gets a maze of its own, of the next
    # seed, at its size.
    start_sway
    start_saver --root --seed 7
    expect_lit HEADLESS-1
    expect_lit HEADLESS-2
    # Made and given its mode in one command: the saver sees it at 320x240
    # from the first.
    run swaymsg 'create_output; output HEADLESS-3 mode 320x240 position 3000 0' >/dev/null ||
      fail "no third output"
    expect_lit HEADLESS-3
    expect_frame HEADLESS-3 320x240 9
    expect_running
    kill -TERM "$saver_pid"
    expect_exit 5
    ;;
  root_named_output)
    # swaylock-plugin names the one output a process is for.
    start_sway
    SWAYLOCK_PLUGIN_OUTPUT_NAME=HEADLESS-2 start_saver --root --seed 11
    expect_lit HEADLESS-2
    expect_frame HEADLESS-2 800x600 11
    sleep 0.5
    expect_bare HEADLESS-1
    kill -TERM "$saver_pid"
    expect_exit 5
    ;;
  root_plugin_outputs)
    # swaylock-plugin starts one process per output at once, each on a
    # connection it made (WAYLAND_SOCKET) and told its output's name: two
    # outputs of one size show two different mazes, not one maze twice.
    start_sway
    run swaymsg output HEADLESS-2 mode 640x480 scale 1 position 640 0 >/dev/null
    SWAYLOCK_PLUGIN_OUTPUT_NAME=HEADLESS-1 start_saver_on_socket --root
    first_pid=$saver_pid
    SWAYLOCK_PLUGIN_OUTPUT_NAME=HEADLESS-2 start_saver_on_socket --root
    # Early shots, while the walls are still being added to the first maze.
    expect_lit HEADLESS-1
    expect_lit HEADLESS-2
    [ "$(python3 "$here/shot.py" nested "$work/HEADLESS-1.ppm" "$work/HEADLESS-2.ppm")" = apart ] ||
      fail "HEADLESS-1 and HEADLESS-2 show the same maze"
    expect_running
    kill -TERM "$saver_pid"
    expect_exit 5
    saver_pid=$first_pid
    kill -TERM "$saver_pid"
    expect_exit 5
    ;;
  root_plugin_seed)
    # On a connection made beforehand, the named output's frames are those
    # of maze-render with the seed given.
    start_sway
    SWAYLOCK_PLUGIN_OUTPUT_NAME=HEADLESS-2 start_saver_on_socket --root --seed 12
    expect_lit HEADLESS-2
    expect_frame HEADLESS-2 800x600 12
    sleep 0.5
    expect_bare HEADLESS-1
    kill -TERM "$saver_pid"
    expect_exit 5
    ;;
  root_seeding_sigterm)
    # A second output's 8K maze takes seconds to seed (this seed more than
    # most): SIGTERM while it is seeded ends the saver at once.
    start_sway
    run swaymsg output HEADLESS-2 mode 7680x4320 scale 1 position 640 0 >/dev/null
    start_saver --root --seed 1767000745
    sleep 1
    expect_running
    kill -TERM "$saver_pid"
    expect_exit_ms 3000
    ;;
  root_output_resized)
    # A new output size: a new maze at that size.
    start_sway
    start_saver --root --seed 3
    expect_lit HEADLESS-1
    expect_frame HEADLESS-1 640x480 3
    run swaymsg output HEADLESS-1 mode 800x600 >/dev/null
    expect_resized_maze HEADLESS-1
    [ $((right - left)) -gt 470 ] || fail "HEADLESS-1 still shows the 640x480 maze ($box)"
    expect_running
    ;;
  root_compositor_killed)
    start_sway
    start_saver --root
    expect_lit HEADLESS-1
    kill -KILL "$compositor_pid"
    expect_exit 5
    ;;
  backend_choice)
    # WAYLAND_DISPLAY picks the compositor; MAZESAVER_BACKEND=x11 keeps to X11
    # (none here); a compositor that cannot be reached, with no X display
    # either, is reported.
    start_sway
    run env MAZESAVER_BACKEND=x11 "$saver" --root 2>"$work/x11.err"
    code=$?
    [ "$code" = 1 ] && grep -q "cannot open the X display" "$work/x11.err" ||
      fail "MAZESAVER_BACKEND=x11 did not keep to X11 (code $code: $(cat "$work/x11.err"))"
    WAYLAND_DISPLAY=no-such-socket run "$saver" --root 2>"$work/none.err"
    code=$?
    [ "$code" = 1 ] && grep -q "cannot reach the Wayland compositor (WAYLAND_DISPLAY=no-such-socket)" \
      "$work/none.err" || fail "no message for an unreachable compositor (code $code)"
    start_saver --root --seed 4
    expect_lit HEADLESS-1
    expect_frame HEADLESS-1 640x480 4
    ;;
  saver_outputs)
    # The maze on the first output, black on the other.
    start_sway
    start_saver /s
    expect_lit HEADLESS-1
    expect_maze_of_size HEADLESS-1
    sleep 0.5
    expect_black HEADLESS-2
    expect_running
    ;;
  saver_paced_by_compositor)
    # The saver's timer comes when the compositor is ready for the next
    # picture (its frame callback) instead of on its own as well: the main
    # thread wakes about once per refresh of the 60 Hz output (twice
    # before), and the pictures go on.
    start_sway
    start_saver /s
    expect_lit HEADLESS-1
    wakes=$(wakes_per_second "$saver_pid")
    [ "$wakes" -le 95 ] || fail "the saver woke $wakes times a second for a 60 Hz output"
    hash=$(python3 "$here/shot.py" hash "$work/HEADLESS-1.ppm")
    shot HEADLESS-1
    [ "$(python3 "$here/shot.py" hash "$work/HEADLESS-1.ppm")" != "$hash" ] ||
      fail "the picture did not change in the 3 s the wake-ups were counted"
    expect_running
    ;;
  saver_output_resized)
    # A new mode for the output with the maze: a maze of the new size.
    start_sway
    start_saver /s
    expect_lit HEADLESS-1
    run swaymsg output HEADLESS-1 mode 800x600 >/dev/null
    expect_resized_maze HEADLESS-1
    expect_running
    run wtype -s 500 a >/dev/null 2>&1 || fail "wtype failed"
    expect_exit 5
    ;;
  saver_output_added)
    # An output that appears while it runs is covered black, and input there
    # ends it too.
    start_sway
    start_saver /s
    expect_lit HEADLESS-1
    run swaymsg create_output >/dev/null || fail "no third output"
    run swaymsg output HEADLESS-3 mode 320x240 position 3000 0 >/dev/null
    for _ in $(seq 50); do
      shot HEADLESS-3
      [ "$(python3 "$here/shot.py" hash "$work/HEADLESS-3.ppm")" = black ] && break
      sleep 0.2
    done
    expect_black HEADLESS-3
    expect_running
    run wtype -s 500 a >/dev/null 2>&1 || fail "wtype failed"
    expect_exit 5
    ;;
  saver_password_message)
    # A password in use and no password component: a key asks for the check,
    # whose message box shows above the maze, readable; OK closes it and the
    # saver runs on.
    start_sway
    registry=$work/run/registry
    mkdir -p "$registry/HKEY_CURRENT_USER/Control Panel/desktop" "$work/run/no-components"
    printf '\001\000\000\000' >"$registry/HKEY_CURRENT_USER/Control Panel/desktop/ScreenSaveUsePassword"
    [ ${#as_user[@]} -gt 0 ] && chown -R "$user" "$registry" "$work/run/no-components"
    MAZESAVER_REGISTRY=$registry MAZESAVER_LIBRARY_PATH=$work/run/no-components start_saver /s
    expect_lit HEADLESS-1
    run wtype -s 500 a >/dev/null 2>&1 || fail "wtype failed"
    for _ in $(seq 50); do
      shot HEADLESS-1
      found=$(python3 "$here/shot.py" paper "$work/HEADLESS-1.ppm")
      [ "$found" != none ] && break
      sleep 0.2
    done
    [ "$found" != none ] || fail "no message box on HEADLESS-1"
    read -r left top right bottom inked <<<"$found"
    [ $((right - left)) -ge 200 ] && [ "$inked" -ge 100 ] ||
      fail "the message box shows no text ($found)"
    # In the middle of the output, above the maze.
    dx=$((left - (640 - right))) dy=$((top - (480 - bottom)))
    [ "${dx#-}" -le 4 ] && [ "${dy#-}" -le 40 ] || fail "the message box is not in the middle ($found)"
    grep -q "パスワードを確認できません" "$work/saver.err" || fail "the message's text is not the check's"
    expect_running
    run wtype -s 300 -k Return >/dev/null 2>&1 || fail "wtype failed"
    for _ in $(seq 50); do
      shot HEADLESS-1
      [ "$(python3 "$here/shot.py" paper "$work/HEADLESS-1.ppm")" = none ] && break
      sleep 0.2
    done
    [ "$(python3 "$here/shot.py" paper "$work/HEADLESS-1.ppm")" = none ] ||
      fail "the message box stays after Return"
    expect_running
    kill -TERM "$saver_pid"
    expect_exit 5
    ;;
  saver_single_instance)
    # A second full-screen saver on the same compositor ends at once with 0.
    start_sway
    start_saver /s
    first_pid=$saver_pid
    expect_lit HEADLESS-1
    start_saver /s
    expect_exit 3
    saver_pid=$first_pid
    expect_running
    ;;
  saver_key)
    start_sway
    start_saver /s
    expect_lit HEADLESS-1
    run wtype -s 500 a >/dev/null 2>&1 || fail "wtype failed"
    expect_exit 5
    ;;
  saver_pointer)
    # Moves that stay at the first place's height never end it, however far
    # they go sideways; moves away in both directions do.
    start_sway
    start_saver /s
    expect_lit HEADLESS-1
    run "$work/bin/wayland_pointer" 10 0 20 2>>"$work/pointer.log" || fail "no virtual pointer"
    sleep 0.5
    expect_running
    run "$work/bin/wayland_pointer" 10 10 10 2>>"$work/pointer.log" || fail "no virtual pointer"
    expect_exit 5
    ;;
  saver_sigterm)
    start_sway
    start_saver /s
    expect_lit HEADLESS-1
    kill -TERM "$saver_pid"
    expect_exit 5
    ;;
  saver_compositor_killed)
    start_sway
    start_saver /s
    expect_lit HEADLESS-1
    kill -KILL "$compositor_pid"
    expect_exit 5
    ;;
  saver_output_removed)
    # An output unplugged while the saver runs is let go: the maze runs on
    # on the other, and a key still ends it.
    start_nested_sway
    start_saver /s
    expect_lit WL-1
    sleep 0.5
    expect_black WL-2
    unplug WL-2
    sleep 1
    expect_running
    expect_lit WL-1
    run wtype -s 500 a >/dev/null 2>&1 || fail "wtype failed"
    expect_exit 5
    ;;
  saver_maze_output_removed)
    # The output with the maze unplugged: the maze goes on to the output
    # left, at its size, and the saver still ends on a key.
    start_nested_sway
    start_saver /s
    expect_lit WL-1
    unplug WL-1
    expect_lit WL-2
    expect_maze_of_size WL-2
    expect_running
    run wtype -s 500 a >/dev/null 2>&1 || fail "wtype failed"
    expect_exit 5
    ;;
  saver_all_outputs_removed)
    # No output left: the saver waits, drawing nowhere, and the maze comes
    # back on an output plugged in then; SIGTERM ends it.
    start_nested_sway
    start_saver /s
    expect_lit WL-1
    unplug WL-1
    unplug WL-2
    sleep 1
    expect_running
    run swaymsg create_output >/dev/null || fail "no new output"
    expect_lit WL-3
    expect_maze_of_size WL-3
    kill -TERM "$saver_pid"
    expect_exit 5
    ;;
  saver_no_output_compositor_killed)
    # No output left, then the compositor killed: the saver ends with 0.
    start_nested_sway
    start_saver /s
    expect_lit WL-1
    unplug WL-1
    unplug WL-2
    sleep 1
    expect_running
    kill -KILL "$nested_pid"
    expect_exit 5
    ;;
  root_output_removed)
    # The display mode lets an unplugged output go and runs on on the other,
    # whichever goes; SIGTERM ends it with 0.
    start_nested_sway
    start_saver --root --seed 9
    expect_lit WL-1
    expect_lit WL-2
    expect_frame WL-1 640x480 9
    expect_frame WL-2 480x360 10
    unplug WL-1
    sleep 1
    expect_running
    shot WL-2
    first=$(python3 "$here/shot.py" hash "$work/WL-2.ppm")
    sleep 1
    shot WL-2
    [ "$(python3 "$here/shot.py" hash "$work/WL-2.ppm")" != "$first" ] || fail "WL-2 stands still"
    expect_frame WL-2 480x360 10
    kill -TERM "$saver_pid"
    expect_exit 5
    ;;
  swayidle)
    # swayidle starts the saver after a second without input.
    start_sway
    printf '#!/bin/sh\necho $$ >"%s"\nexec "%s" --root --seed 5\n' "$work/run/saver.pid" "$saver" \
      >"$work/bin/start-saver"
    chmod 755 "$work/bin/start-saver"
    spawn swayidle -w timeout 1 "$work/bin/start-saver" >"$work/swayidle.log" 2>&1
    pids+=($!)
    expect_lit HEADLESS-1
    expect_frame HEADLESS-1 640x480 5
    started=$(cat "$work/run/saver.pid")
    kill -TERM "$started"
    ;;
  weston_fallback)
    # No layer shell: a full-screen toplevel, said once on stderr.
    spawn weston --backend=headless-backend.so --socket=wayland-weston --idle-time=0 \
      --width=640 --height=480 >"$work/weston.log" 2>&1
    compositor_pid=$!
    pids+=("$compositor_pid")
    for _ in $(seq 100); do [ -S "$work/run/wayland-weston" ] && break; sleep 0.1; done
    [ -S "$work/run/wayland-weston" ] || fail "weston did not start"
    WAYLAND_DISPLAY=wayland-weston start_saver /s
    sleep $((2 * time_scale))
    expect_running
    [ "$(grep -c 'no layer shell' "$work/saver.err")" = 1 ] ||
      fail "the fallback was not said once on stderr"
    kill -TERM "$saver_pid"
    expect_exit 5
    ;;
  weston_saver_key)
    # Without a layer shell: the maze full screen on weston's output, said
    # once on stderr, and a key ends it.
    start_weston_x11
    start_saver /s
    expect_lit weston
    expect_maze_of_size weston
    [ "$(grep -c 'no layer shell' "$work/saver.err")" = 1 ] ||
      fail "the fallback was not said once on stderr"
    xdotool key a || fail "xdotool failed"
    expect_exit 5
    ;;
  weston_saver_pointer)
    # Moves along one line never end it; moves away in both directions do.
    start_weston_x11
    start_saver /s
    expect_lit weston
    for x in $(seq 100 20 400); do xdotool mousemove "$x" 200; sleep 0.05; done
    sleep 0.5
    expect_running
    for d in $(seq 10 10 100); do xdotool mousemove $((400 + d)) $((200 + d)); sleep 0.05; done
    expect_exit 5
    ;;
  weston_root_seed)
    # The display mode's toplevel shows maze-render's frames.
    start_weston_x11
    start_saver --root --seed 6
    expect_lit weston
    # weston fades its output in from black when it starts: a screenshot
    # that far on is compared.
    "$render" --size 640x480 --seed 6 --ticks 4000 --hash >"$work/frames.txt" ||
      fail "maze-render failed"
    for _ in $(seq 50); do
      shot weston
      grep -q " fnv $(python3 "$here/shot.py" hash "$work/weston.ppm")\$" "$work/frames.txt" && break
      sleep 0.1
    done
    expect_frame weston 640x480 6
    xdotool key a || fail "xdotool failed"
    sleep 1
    expect_running
    kill -TERM "$saver_pid"
    expect_exit 5
    ;;
  kwin_fractional_scale)
    # KWin offers fractional scaling: on a 1.5-scale output of 800 x 600
    # logical pixels (1200 x 900 device pixels) every buffer the saver makes
    # is 1200 x 900, shown 1:1 through a viewport of 800 x 600, from the
    # first one on, so one frame pixel is one screen pixel (walls one device
    # pixel wide). KWin has no screenshot protocol a client may use without
    # D-Bus: the buffers are read from the saver's own protocol log.
    command -v kwin_wayland >/dev/null || fail "kwin_wayland is missing (scripts/install-deps.sh test)"
    # A copy without the file capability the installed program carries,
    # which a container without that capability refuses to run.
    cp "$(command -v kwin_wayland)" "$work/bin/kwin_wayland"
    chmod 755 "$work/bin/kwin_wayland"
    spawn "$work/bin/kwin_wayland" --virtual --width 800 --height 600 --scale 1.5 \
      --socket wayland-kwin --no-lockscreen >"$work/kwin.log" 2>&1
    compositor_pid=$!
    pids+=("$compositor_pid")
    for _ in $(seq 200); do [ -S "$work/run/wayland-kwin" ] && break; sleep 0.1; done
    [ -S "$work/run/wayland-kwin" ] || fail "KWin did not start"
    WAYLAND_DISPLAY=wayland-kwin WAYLAND_DEBUG=1 start_saver --root --seed 4
    for _ in $(seq $((100 * time_scale))); do
      grep -q 'preferred_scale(180)' "$work/saver.err" &&
        grep -q 'create_buffer' "$work/saver.err" && break
      sleep 0.1
    done
    grep -q 'preferred_scale(180)' "$work/saver.err" || fail "KWin did not prefer the scale 1.5"
    sleep 1
    expect_running
    buffers=$(grep -o 'create_buffer(new id wl_buffer@[0-9]*, 0, [0-9]*, [0-9]*' "$work/saver.err" |
      awk -F', ' '{ print $3 "x" $4 }' | sort -u)
    [ "$buffers" = 1200x900 ] || fail "buffers of $(echo $buffers), not only 1200x900"
    grep -q 'wp_viewport@[0-9]*.set_destination(800, 600)' "$work/saver.err" ||
      fail "no viewport of 800 x 600"
    ! grep -q 'set_buffer_scale([^1]' "$work/saver.err" || fail "a buffer scale other than 1"
    kill -TERM "$saver_pid"
    expect_exit 5
    ;;
  *)
    fail "unknown case"
    ;;
esac
exit 0
