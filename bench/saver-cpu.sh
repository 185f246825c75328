#!/usr/bin/env bash
# Processor time of a running full-screen saver plus the X server that shows
# it, as a share of one core. Starts its own Xvfb.
# Usage: bench/saver-cpu.sh [seconds] [WxH] [mazesaver]   (defaults: 60 1920x1080 build/release/host/mazesaver)
set -euo pipefail
seconds=${1:-60}
size=${2:-1920x1080}
saver=${3:-build/release/host/mazesaver}
[ -x "$saver" ] || { echo "no saver at $saver (build first)" >&2; exit 2; }

ticks() {  # user + system clock ticks of a process
  awk '{print $14 + $15}' "/proc/$1/stat"
}

exec 3< <(Xvfb -displayfd 1 -screen 0 "${size}x24" -nolisten tcp 2>/dev/null)
read -r display <&3
xvfb=$(pgrep -n -x Xvfb)
export DISPLAY=":$display"
registry=$(mktemp -d)
cleanup() {
  kill "${saver_pid:-}" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$registry"
}
trap cleanup EXIT

MAZESAVER_REGISTRY=$registry "$saver" /s &
saver_pid=$!
sleep 2  # past start-up and the first maze
hz=$(getconf CLK_TCK)
s0=$(ticks "$saver_pid"); x0=$(ticks "$xvfb"); t0=$(date +%s.%N)
sleep "$seconds"
s1=$(ticks "$saver_pid"); x1=$(ticks "$xvfb"); t1=$(date +%s.%N)
awk -v s="$((s1 - s0))" -v x="$((x1 - x0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" -v size="$size" 'BEGIN {
  wall = t1 - t0
  printf "%s for %.1f s: saver %.2f%%, X server %.2f%%, together %.2f%% of one core\n",
         size, wall, 100 * s / hz / wall, 100 * x / hz / wall, 100 * (s + x) / hz / wall
}'
