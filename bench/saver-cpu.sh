#!/usr/bin/env bash
# Processor time of a running full-screen saver and everything that shows it,
# as a share of one core: the saver and its display server (Xvfb, or sway
# headless for "wayland"), and for the Windows build every process of its
# Wine session (wineserver, the desktop's explorer.exe, services). Starts its
# own display server of the size, waits past start-up and the first maze,
# then reads the processes' times from /proc.
#
# Usage: bench/saver-cpu.sh [seconds] [WxH] [saver] [warm-up seconds] [x11|wayland]
#   defaults: 20 1920x1080 build/release/host/mazesaver 8 x11
#   A saver whose name ends in .scr runs as "saver.scr /s" under Wine, in
#   the prefix MAZE_BENCH_WINEPREFIX (default build/wine-prefix-bench,
#   created on first use), on X11.
#   bench's maze-display-floor in place of the saver runs as it is (no /s):
#   the same pictures a second with no maze, on X11.
#   "wayland": sway headless with pixman rendering and one output of the
#   size; run as root, sway and the saver run as an unprivileged user.
set -euo pipefail
seconds=${1:-20}
size=${2:-1920x1080}
saver=${3:-build/release/host/mazesaver}
warmup=${4:-8}
system=${5:-x11}
number='^[1-9][0-9]{0,5}$'
[[ $seconds =~ $number ]] || { echo "saver-cpu: seconds '$seconds' is not a whole number from 1" >&2; exit 2; }
[[ $warmup =~ ^(0|[1-9][0-9]{0,5})$ ]] || { echo "saver-cpu: warm-up '$warmup' is not a whole number" >&2; exit 2; }
[[ $size =~ ^[1-9][0-9]{0,4}x[1-9][0-9]{0,4}$ ]] || { echo "saver-cpu: size '$size' is not WxH" >&2; exit 2; }
[ -f "$saver" ] || { echo "saver-cpu: no saver at $saver (build first)" >&2; exit 2; }
case "$system" in x11 | wayland) ;; *) echo "saver-cpu: x11 or wayland, not '$system'" >&2; exit 2 ;; esac
wine=false
arguments=(/s)
case "$saver" in
  *.scr) wine=true ;;
  *maze-display-floor) arguments=() ;;
esac
if [ "$system" = wayland ] && { $wine || [ ${#arguments[@]} = 0 ]; }; then
  echo "saver-cpu: $(basename "$saver") runs on X11 only" >&2
  exit 2
fi

ticks() {  # user + system clock ticks of a process, 0 once it is gone
  awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0
}

work=$(mktemp -d)
chmod 755 "$work"
server=""
cleanup() {
  if $wine; then WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true; fi
  [ -n "${saver_pid:-}" ] && kill "$saver_pid" 2>/dev/null || true
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  wait 2>/dev/null || true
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

if [ "$system" = x11 ]; then
  # Our own X server: its process id is the one started here, and it writes
  # its display number once it is ready.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
  server=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "saver-cpu: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
  if $wine; then
    wine "Z:$(realpath "$saver")" /s </dev/null >/dev/null 2>&1 &
  else
    MAZESAVER_REGISTRY=$work/store "$saver" "${arguments[@]}" &
  fi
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
  sock=""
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
sleep "$warmup"  # past start-up and the first maze

# The processes measured: the display server, and the saver or, under Wine,
# every process of the session (they carry the prefix in their environment).
processes() {
  echo "$server"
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
    -v server="$server" -v kind="$system" \
    -v what="$([ "$wine" = true ] && echo "Wine" || echo "saver")" '
  { if ($1 == server) x += $3; else { s += $3; if ($3 > 0) parts = parts sprintf(" %s %.2f%%", $2, 100 * $3 / hz / (t1 - t0)) } }
  END {
    wall = t1 - t0
    name = kind == "x11" ? "X server" : "compositor"
    printf "%s (%s) for %.1f s: %s %.2f%%, %s %.2f%%, together %.2f%% of one core\n",
           size, kind, wall, what, 100 * s / hz / wall, name, 100 * x / hz / wall, 100 * (s + x) / hz / wall
    if (what == "Wine") printf "  Wine processes:%s\n", parts
  }'
