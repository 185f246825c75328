#!/usr/bin/env bash
# Soak of the maze engine under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer: maze-render of a sanitizer build runs many
# whole maze lives at random sizes from 1 x 1 to 1920 x 1080, in both modes,
# and must end every run with exit code 0, the expected hash lines and
# nothing at all on standard error (a sanitizer or leak report would be
# there). Then, at three fixed sizes, runs of growing length must keep the
# same peak resident memory: memory that grew with the number of ticks or
# mazes would show as a higher peak in the longer runs (the check allows
# 2 MB between the runs of 4 and 16 units).
#
# Usage: bench/soak.sh [total-ticks] [seed] [build-dir]
#   total-ticks  ticks over all runs (default 1000000)
#   seed         chooses sizes, modes, lengths and the engine seeds (default 1)
#   build-dir    sanitizer build tree holding tools/maze-render; configured
#                with -DMAZE_SANITIZE=ON and built when needed (default
#                build/soak)
set -euo pipefail
cd "$(dirname "$0")/.."

total=${1:-1000000}
seed=${2:-1}
build=${3:-build/soak}
case "$total$seed" in *[!0-9]*) echo "usage: bench/soak.sh [total-ticks] [seed] [build-dir]" >&2; exit 2 ;; esac
[ "$total" -ge 1000 ] || { echo "soak: total-ticks must be at least 1000" >&2; exit 2; }

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAZE_SANITIZE=ON -DMAZE_BENCH=OFF \
        -DMAZE_TESTS=OFF >/dev/null
fi
grep -q '^MAZE_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" ||
  { echo "soak: $build is not a sanitizer build (-DMAZE_SANITIZE=ON)" >&2; exit 2; }
cmake --build "$build" --target maze-render -j2 >/dev/null
render="$build/tools/maze-render"
[ -x /usr/bin/time ] || { echo "soak: /usr/bin/time is missing (package time)" >&2; exit 2; }

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
RANDOM=$seed
random() { echo $(( (RANDOM * 32768 + RANDOM) % ($2 - $1 + 1) + $1 )); }

# One run: size, mode flag (or ""), engine seed, ticks. Prints the peak
# resident memory in kB; a failure is reported and noted in $work/failures
# (a file, since phase 2 runs it in a subshell).
: >"$work/failures"
failures() { wc -l <"$work/failures"; }
run() {
  local size=$1 mode=$2 engineSeed=$3 ticks=$4
  local every=$(( ticks / 4 > 0 ? ticks / 4 : 1 ))
  local code=0
  /usr/bin/time -f '%M' -o "$work/rss" \
    "$render" --size "$size" $mode --seed "$engineSeed" --ticks "$ticks" --hash --every "$every" \
    >"$work/out" 2>"$work/err" || code=$?
  local last expected
  last=$(tail -n 1 "$work/out" | cut -d' ' -f2)
  expected=$(( ticks / every + 1 + (ticks % every != 0) ))
  if [ "$code" != 0 ] || [ -s "$work/err" ] || [ "$last" != "$ticks" ] ||
     [ "$(wc -l <"$work/out")" != "$expected" ]; then
    echo "$size $mode $engineSeed $ticks" >>"$work/failures"
    echo "soak: FAILED: --size $size $mode --seed $engineSeed --ticks $ticks (exit $code)" >&2
    head -n 40 "$work/err" >&2
  fi
  cat "$work/rss"
}

start=$(date +%s)

# Phase 1: random sizes and modes, 60 % of the ticks, weighted toward small
# and medium windows, which are the quicker ones under the sanitizers.
budget=$(( total * 6 / 10 ))
used=0 runs=0 preview=0 full=0 largest=0
while [ "$used" -lt "$budget" ]; do
  pick=$(random 0 19)
  if   [ "$pick" -eq 0 ]; then w=1920 h=1080
  elif [ "$pick" -le 2 ]; then w=$(random 1 8) h=$(random 1 8)
  elif [ "$pick" -le 10 ]; then w=$(random 1 320) h=$(random 1 240)
  elif [ "$pick" -le 16 ]; then w=$(random 1 960) h=$(random 1 540)
  else w=$(random 1 1920) h=$(random 1 1080)
  fi
  if [ $(random 0 1) -eq 1 ]; then mode=--preview; preview=$((preview + 1)); else mode=; full=$((full + 1)); fi
  ticks=$(random $(( total / 400 + 1 )) $(( total / 40 + 1 )))
  [ $(( used + ticks )) -le "$budget" ] || ticks=$(( budget - used ))
  [ $(( w * h )) -le "$largest" ] || largest=$(( w * h ))
  run "${w}x${h}" "$mode" "$(random 0 2147483647)" "$ticks" >/dev/null
  used=$(( used + ticks ))
  runs=$(( runs + 1 ))
done
echo "soak: phase 1: $runs runs ($full full screen, $preview preview), $used ticks," \
     "largest window $largest pixels, $(failures) failures"

# Phase 2: the rest of the ticks (at least 5000 ticks a unit) in runs of 1, 4
# and 16 units at three fixed sizes, with the same engine seed. ASan's quarantine of freed blocks (256 MB by default) would show as
# growth of its own, so it is off here; the leak check stays on.
export ASAN_OPTIONS=$ASAN_OPTIONS:quarantine_size_mb=0
unit=$(( (total - used + 62) / 63 ))
[ "$unit" -ge 5000 ] || unit=5000
limitKb=2048
printf 'soak: phase 2: peak resident memory (kB) after %d, %d and %d ticks\n' \
       "$unit" $(( 4 * unit )) $(( 16 * unit ))
for case in "1920x1080:" "1920x1080:--preview" "320x240:--preview"; do
  size=${case%%:*} mode=${case#*:}
  engineSeed=$(random 0 2147483647)
  peaks=()
  for factor in 1 4 16; do
    peaks+=("$(run "$size" "$mode" "$engineSeed" $(( factor * unit )))")
    used=$(( used + factor * unit ))
  done
  # The first maze lives allocate what later ones reuse (the solver's mask
  # appears at the first completion), so the 4- and 16-unit runs are the
  # ones compared.
  growth=$(( peaks[2] - peaks[1] ))
  verdict=flat
  if [ "$growth" -gt "$limitKb" ]; then
    verdict="GROWS by more than $limitKb kB"
    echo "$size $mode growth" >>"$work/failures"
  fi
  printf 'soak:   %-10s %-10s %8d %8d %8d  %s\n' "$size" "${mode:-full}" "${peaks[@]}" "$verdict"
done

echo "soak: $used ticks in total in $(( $(date +%s) - start )) s, seed $seed, $(failures) failures"
[ "$(failures)" -eq 0 ]
