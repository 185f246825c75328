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

registry=$(mktemp -d)
xvfb_pid=""
cleanup() {
  kill "${saver_pid:-}" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$registry"
}
trap cleanup EXIT
# Our own X server, a child of this script.
source "$(dirname "${BASH_SOURCE[0]}")/../tests/lib/x-tests.sh"
start_xvfb "${size}x24" "$registry/display" || { echo "saver-cpu: Xvfb did not start" >&2; exit 1; }

MAZESAVER_REGISTRY=$registry/store "$saver" /s &
saver_pid=$!
sleep 2  # past start-up and the first maze
hz=$(getconf CLK_TCK)
s0=$(ticks "$saver_pid"); x0=$(ticks "$xvfb_pid"); t0=$(date +%s.%N)
sleep "$seconds"
s1=$(ticks "$saver_pid"); x1=$(ticks "$xvfb_pid"); t1=$(date +%s.%N)
awk -v s="$((s1 - s0))" -v x="$((x1 - x0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" -v size="$size" 'BEGIN {
  wall = t1 - t0
  printf "%s for %.1f s: saver %.2f%%, X server %.2f%%, together %.2f%% of one core\n",
         size, wall, 100 * s / hz / wall, 100 * x / hz / wall, 100 * (s + x) / hz / wall
}'
