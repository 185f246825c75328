#!/usr/bin/env bash
# Processor time of a running full-screen saver plus the display server that
# shows it, as a share of one core. Starts its own display server: Xvfb, or
# for "wayland" sway headless with one output of the size (software
# rendering; as root, sway and the saver run as an unprivileged user).
# Usage: bench/saver-cpu.sh [seconds] [WxH] [mazesaver] [x11|wayland]
#   (defaults: 60 1920x1080 build/release/host/mazesaver x11)
set -euo pipefail
seconds=${1:-60}
size=${2:-1920x1080}
saver=${3:-build/release/host/mazesaver}
system=${4:-x11}
[ -x "$saver" ] || { echo "no saver at $saver (build first)" >&2; exit 2; }
case "$system" in x11 | wayland) ;; *) echo "saver-cpu: x11 or wayland, not '$system'" >&2; exit 2 ;; esac

ticks() {  # user + system clock ticks of a process
  awk '{print $14 + $15}' "/proc/$1/stat"
}

work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
  kill "${saver_pid:-}" 2>/dev/null || true
  kill "${server:-}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ "$system" = x11 ]; then
  # Our own X server: its process id is the one started here, and it writes
  # its display number once it is ready.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
  server=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "saver-cpu: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
  MAZESAVER_REGISTRY=$work/store "$saver" /s &
  saver_pid=$!
else
  as_user=()
  mkdir -p "$work/run" "$work/bin"
  cp "$saver" "$work/bin/mazesaver"
  chmod 755 "$work/bin" "$work/bin/mazesaver"
  if [ "$(id -u)" = 0 ]; then
    user=mazesaver-e2e
    id -u "$user" >/dev/null 2>&1 ||
      useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
    chown "$user" "$work/run"
    as_user=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups)
  fi
  chmod 700 "$work/run"
  printf 'default_border none\n' >"$work/sway.conf"
  chmod 644 "$work/sway.conf"
  session=(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/run" XDG_RUNTIME_DIR="$work/run")
  "${as_user[@]}" "${session[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 sway -c "$work/sway.conf" >/dev/null 2>&1 &
  server=$!
  for _ in $(seq 100); do
    sock=$(ls "$work/run"/sway-ipc.*.sock 2>/dev/null | head -n1 || true)
    [ -n "$sock" ] && break
    sleep 0.1
  done
  [ -n "$sock" ] || { echo "saver-cpu: sway did not start" >&2; exit 1; }
  display=$(cd "$work/run" && ls wayland-* | grep -v lock | head -n1)
  session+=(WAYLAND_DISPLAY="$display" SWAYSOCK="$sock")
  "${as_user[@]}" "${session[@]}" swaymsg output HEADLESS-1 mode "$size" >/dev/null
  "${as_user[@]}" "${session[@]}" MAZESAVER_REGISTRY="$work/run/store" "$work/bin/mazesaver" /s &
  saver_pid=$!
fi

sleep 2  # past start-up and the first maze
hz=$(getconf CLK_TCK)
s0=$(ticks "$saver_pid"); x0=$(ticks "$server"); t0=$(date +%s.%N)
sleep "$seconds"
s1=$(ticks "$saver_pid"); x1=$(ticks "$server"); t1=$(date +%s.%N)
awk -v s="$((s1 - s0))" -v x="$((x1 - x0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" -v size="$size" \
    -v kind="$system" 'BEGIN {
  wall = t1 - t0
  server = kind == "x11" ? "X server" : "compositor"
  printf "%s (%s) for %.1f s: saver %.2f%%, %s %.2f%%, together %.2f%% of one core\n",
         size, kind, wall, 100 * s / hz / wall, server, 100 * x / hz / wall, 100 * (s + x) / hz / wall
}'
