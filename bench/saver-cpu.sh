#!/usr/bin/env bash
# Processor time of a running full-screen saver and everything that shows it,
# as a share of one core: the saver, the X server, and for the Windows build
# every process of its Wine session (wineserver, the desktop's explorer.exe,
# services). Starts its own Xvfb of the size, waits past start-up and the
# first maze, then reads the processes' times from /proc.
#
# Usage: bench/saver-cpu.sh [seconds] [WxH] [saver] [warm-up seconds]
#   defaults: 20 1920x1080 build/release/host/mazesaver 8
#   A saver whose name ends in .scr runs as "saver.scr /s" under Wine, in
#   the prefix MAZE_BENCH_WINEPREFIX (default build/wine-prefix-bench,
#   created on first use).
set -euo pipefail
seconds=${1:-20}
size=${2:-1920x1080}
saver=${3:-build/release/host/mazesaver}
warmup=${4:-8}
number='^[1-9][0-9]{0,5}$'
[[ $seconds =~ $number ]] || { echo "saver-cpu: seconds '$seconds' is not a whole number from 1" >&2; exit 2; }
[[ $warmup =~ ^(0|[1-9][0-9]{0,5})$ ]] || { echo "saver-cpu: warm-up '$warmup' is not a whole number" >&2; exit 2; }
[[ $size =~ ^[1-9][0-9]{0,4}x[1-9][0-9]{0,4}$ ]] || { echo "saver-cpu: size '$size' is not WxH" >&2; exit 2; }
[ -f "$saver" ] || { echo "saver-cpu: no saver at $saver (build first)" >&2; exit 2; }
wine=false
case "$saver" in *.scr) wine=true ;; esac

ticks() {  # user + system clock ticks of a process, 0 once it is gone
  awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0
}

work=$(mktemp -d)
xvfb=""
cleanup() {
  if $wine; then WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true; fi
  [ -n "${saver_pid:-}" ] && kill "$saver_pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if $wine; then
  prefix=$(realpath -m "${MAZE_BENCH_WINEPREFIX:-build/wine-prefix-bench}")
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$prefix/system.reg" ]; then
    echo "saver-cpu: creating the Wine prefix $prefix" >&2
    mkdir -p "$(dirname "$prefix")"
    timeout -k 10 300 wineboot -i </dev/null >/dev/null 2>&1
    timeout -k 10 60 wineserver -w
  fi
fi

# Our own X server: its process id is the one started here, and it writes
# its display number once it is ready.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "saver-cpu: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

if $wine; then
  wine "Z:$(realpath "$saver")" /s </dev/null >/dev/null 2>&1 &
else
  MAZESAVER_REGISTRY=$work/store "$saver" /s &
fi
saver_pid=$!
sleep "$warmup"  # past start-up and the first maze

# The processes measured: the X server, and the saver or, under Wine, every
# process of the session (they carry the prefix in their environment).
processes() {
  echo "$xvfb"
  if $wine; then
    for dir in /proc/[0-9]*; do
      { tr '\0' '\n' <"$dir/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$prefix" &&
        echo "${dir#/proc/}"
    done
  else
    echo "$saver_pid"
  fi
  return 0
}
mapfile -t pids < <(processes)
declare -A before
for pid in "${pids[@]}"; do before[$pid]=$(ticks "$pid"); done
t0=$(date +%s.%N)
sleep "$seconds"
t1=$(date +%s.%N)
hz=$(getconf CLK_TCK)
report=""
for pid in "${pids[@]}"; do
  name=$(tr -d '\n' <"/proc/$pid/comm" 2>/dev/null || echo gone)
  report+="$pid $name $(($(ticks "$pid") - ${before[$pid]}))"$'\n'
done
printf '%s' "$report" | awk -v hz="$hz" -v t0="$t0" -v t1="$t1" -v size="$size" \
    -v xvfb="$xvfb" -v what="$([ "$wine" = true ] && echo "Wine" || echo "saver")" '
  { if ($1 == xvfb) x += $3; else { s += $3; if ($3 > 0) parts = parts sprintf(" %s %.2f%%", $2, 100 * $3 / hz / (t1 - t0)) } }
  END {
    wall = t1 - t0
    printf "%s for %.1f s: %s %.2f%%, X server %.2f%%, together %.2f%% of one core\n",
           size, wall, what, 100 * s / hz / wall, 100 * x / hz / wall, 100 * (s + x) / hz / wall
    if (what == "Wine") printf "  Wine processes:%s\n", parts
  }'
