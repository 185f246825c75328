#!/usr/bin/env bash
# mazesaver /s on a real X server with two monitors: Xephyr with two screens
# joined by Xinerama (640x480 at 0,0 and 480x360 at 640,0), nested in a
# private Xvfb. The saver's window on the first, a black window on the
# second, input on the second handled as on the first.
# The dummy_ cases use Xorg with its dummy video driver instead, two RandR
# outputs, the primary (640x360) to the right of the other (640x480): the
# other monitor lies at negative positions in the saver's screen coordinates.
# Usage: monitors.sh CASE MAZESAVER E2E_PROBE [COMPONENTS]
# COMPONENTS: a folder holding a test PASSWORD.CPL (MAZESAVER_TEST_CPL_ANSWER:
# 0 refuses, 1 accepts).
set -u
case_name=$1
saver=$2
probe=$3
components=${4:-}

work=$(mktemp -d)
saver_pid=""
xvfb_pid=""
xephyr_pid=""
cleanup() {
  for pid in $saver_pid $xephyr_pid $xvfb_pid; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($case_name): $*" >&2
  [ -s "$work/saver.err" ] && tail -n 40 "$work/saver.err" >&2
  exit 1
}
source "$(dirname "${BASH_SOURCE[0]}")/../lib/x-tests.sh"

second=480x360+640+0
primary=640x480+0+0
if [ "${case_name#dummy_}" != "$case_name" ]; then
  cat >"$work/xorg.conf" <<'CONF'
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 64000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 1280 480
  EndSubSection
EndSection
CONF
  Xorg -displayfd 5 -config "$work/xorg.conf" -logfile "$work/xorg.log" -noreset -nolisten tcp \
    5>"$work/display" 2>"$work/xorg.err" &
  xvfb_pid=$!
  DISPLAY=$(display_in "$work/display") || fail "Xorg did not start: $(grep EE "$work/xorg.log" | tail -n3)"
  export DISPLAY
  # The second output has no modes of its own until given one.
  xrandr --addmode DUMMY1 640x480 || fail "xrandr --addmode"
  xrandr --fb 1280x480 --output DUMMY1 --mode 640x480 --pos 0x0 \
         --output DUMMY0 --primary --mode 640x360 --pos 640x0 || fail "xrandr"
  layout=$(xrandr --listmonitors | sed -n 's/^ *[0-9]*: \([^ ]*\) [0-9]*\/[0-9]*x\([0-9]*\)\/[0-9]*\(+.*\)  .*/\1 \2\3/p' | tr '\n' ' ')
  [ "$layout" = "+*DUMMY0 360+640+0 +DUMMY1 480+0+0 " ] || fail "unexpected monitors: $layout"
  second=640x480+0+0
  primary=640x360+640+0
else
  start_two_monitors
  heads=$(xdpyinfo -ext XINERAMA | sed -n 's/^ *head #[0-9]*: //p' | tr '\n' ' ')
  [ "$heads" = "640x480 @ 0,0 480x360 @ 640,0 " ] || fail "unexpected Xinerama heads: $heads"
fi
export MAZESAVER_REGISTRY="$work/registry"
export MAZESAVER_LIBRARY_PATH="$work/libraries"
unset MAZESAVER_BACKEND WAYLAND_DISPLAY WAYLAND_SOCKET


# Top-level windows that carry a class of the saver's, as "geometry class".
saver_windows() {
  xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p' | while read -r id; do
    class=$(xprop -id "$id" _MAZESAVER_CLASS 2>/dev/null | sed -n 's/.* = "\(.*\)"$/\1/p')
    [ -n "$class" ] || continue
    xwininfo -id "$id" | grep -q "Map State: IsViewable" || continue
    echo "$(xwininfo -id "$id" | awk '/Absolute upper-left X/ { x = $NF }
      /Absolute upper-left Y/ { y = $NF } / Width:/ { w = $NF } / Height:/ { h = $NF }
      END { printf "%sx%s+%s+%s", w, h, x, y }') $class"
  done | sort
}

start_full_screen() {
  "$saver" /s 2>"$work/saver.err" &
  saver_pid=$!
  timeout 15 "$probe" wait-saver >/dev/null || fail "no saver window"
  for _ in $(seq 50); do [ "$(saver_windows | wc -l)" = 2 ] && break; sleep 0.1; done
  # The pointer hidden: the saver has read where it was, so moves count from there.
  for _ in $(seq 100); do "$probe" cursor-hidden && break; sleep 0.1; done
  sleep 0.5
}

# Picture of the whole screen: white pixels in the first monitor's area, and
# the brightest value in the second's.
check_picture() {
  import -display "$DISPLAY" -window root "$work/shot.png" || fail "no screenshot"
  white=$(convert "$work/shot.png" -crop "$primary" +repage -fill black +opaque white \
          -fill white -opaque white -format '%[fx:round(mean*w*h)]' info:)
  brightest=$(convert "$work/shot.png" -crop "$second" +repage -format '%[max]' info:)
  [ "$white" -gt 500 ] || fail "no maze on the first monitor ($white white pixels)"
  [ "$brightest" = 0 ] || fail "the second monitor is not black (brightest $brightest)"
}

set_password_flag() {
  mkdir -p "$MAZESAVER_REGISTRY/HKEY_CURRENT_USER/Control Panel/desktop"
  printf "$1" >"$MAZESAVER_REGISTRY/HKEY_CURRENT_USER/Control Panel/desktop/ScreenSaveUsePassword"
}

use_test_component() {
  [ -n "$components" ] || fail "no test PASSWORD.CPL folder given"
  export MAZESAVER_LIBRARY_PATH="$components"
  export MAZESAVER_TEST_CPL_ANSWER=$1
}

expected_windows=$(printf '%s ZORV.qhx.monitor\n%s ZORV.qhx\n' "$second" "$primary" | sort)

case "$case_name" in
  layout)
    xdotool mousemove 100 100
    start_full_screen
    found=$(saver_windows)
    [ "$found" = "$expected_windows" ] || fail "windows: $(echo "$found" | tr '\n' ';')"
    check_picture
    "$probe" cursor-hidden || fail "pointer visible"
    # Moves on the second monitor count as on the first: far from where the
    # pointer was, in both directions, after the first six.
    for step in $(seq 8); do xdotool mousemove $((700 + step)) $((200 + step)); sleep 0.05; done
    expect_exit 5
    [ -z "$(saver_windows)" ] || fail "windows left: $(saver_windows | tr '\n' ';')"
    "$probe" cursor-hidden && fail "pointer still hidden after exit"
    ;;
  click_second)
    xdotool mousemove 700 100
    start_full_screen
    xdotool click 1
    expect_exit 5
    ;;
  key_second)
    xdotool mousemove 700 100
    start_full_screen
    xdotool key space
    expect_exit 5
    ;;
  password_second)
    # A password in use: a click on the second monitor asks the component,
    # which refuses; both windows stay and the second monitor stays black.
    set_password_flag '\001'
    use_test_component 0
    xdotool mousemove 700 100
    start_full_screen
    xdotool click 1
    sleep 1
    kill -0 "$saver_pid" 2>/dev/null || fail "ended, but the close was refused"
    found=$(saver_windows)
    [ "$found" = "$expected_windows" ] || fail "windows after refusal: $(echo "$found" | tr '\n' ';')"
    check_picture
    ;;
  password_second_accepted)
    set_password_flag '\001'
    use_test_component 1
    xdotool mousemove 700 100
    start_full_screen
    xdotool click 3
    expect_exit 5
    ;;
  dummy_layout)
    # The pointer on the primary; moves on the other monitor, at negative
    # positions for the saver, close it as on the primary.
    xdotool mousemove 900 100
    start_full_screen
    found=$(saver_windows)
    [ "$found" = "$expected_windows" ] || fail "windows: $(echo "$found" | tr '\n' ';')"
    check_picture
    "$probe" cursor-hidden || fail "pointer visible"
    for step in $(seq 8); do xdotool mousemove $((100 + step)) $((200 + step)); sleep 0.05; done
    expect_exit 5
    [ -z "$(saver_windows)" ] || fail "windows left: $(saver_windows | tr '\n' ';')"
    ;;
  dummy_still)
    # Moves on the other monitor within 3 pixels, in one direction, of where
    # the pointer was: counted, but they close nothing.
    xdotool mousemove 300 200
    start_full_screen
    for step in $(seq 10); do xdotool mousemove $((300 + step * 20)) $((200 + step % 3)); sleep 0.05; done
    sleep 0.5
    kill -0 "$saver_pid" 2>/dev/null || fail "ended on moves within 3 pixels vertically"
    xdotool mousemove 296 204
    expect_exit 5
    ;;
  *)
    fail "unknown case" ;;
esac
echo "ok: $case_name"
