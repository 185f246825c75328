#!/bin/sh
# The benchmarks refuse values that are not whole numbers in range with a
# message and exit code 2, instead of reading as much of them as looks like
# a number and running with that.
# Usage: bench/test-arguments.sh <maze-seed-rate> <maze-seeding-bench> <maze-present-pixels>
#                                <maze-display-floor>
seed_rate=$1
seeding_bench=$2
present_pixels=$3
display_floor=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for args in '--first 1x' '--first 4294967296' '--first -1' '--count 5s' '--count 0' \
            '--corridor -1' '--corridor 7.5' '--size 64x48x' '--size 64X48'; do
  # shellcheck disable=SC2086  # the arguments are split on purpose
  timeout 20 "$seed_rate" --size 64x48 --count 1 $args >/dev/null 2>"$work/err"
  rc=$?
  if [ "$rc" != 2 ] || ! grep -q '^maze-seed-rate: ' "$work/err"; then
    echo "FAIL: maze-seed-rate $args: exit $rc: $(cat "$work/err")"
    status=1
  fi
done
for seeds in 1,x 1,,2 7- ' 7' ''; do
  timeout 20 "$seeding_bench" --seeds "$seeds" startmaze >/dev/null 2>"$work/err"
  rc=$?
  if [ "$rc" != 2 ] || ! grep -q '^maze-seeding-bench: ' "$work/err"; then
    echo "FAIL: maze-seeding-bench --seeds '$seeds': exit $rc: $(cat "$work/err")"
    status=1
  fi
done
for args in '--seconds 0' '--seconds 5s' '--refresh 0' '--refresh 201' '--seed -1' \
            '--seed 4294967296' '--size 64x48x' '--size 0x48' '--frames 3' '--seconds'; do
  # shellcheck disable=SC2086  # the arguments are split on purpose
  timeout 20 "$present_pixels" --size 64x48 $args >/dev/null 2>"$work/err"
  rc=$?
  if [ "$rc" != 2 ] || ! grep -q 'maze-present-pixels' "$work/err"; then
    echo "FAIL: maze-present-pixels $args: exit $rc: $(cat "$work/err")"
    status=1
  fi
done
timeout 60 "$present_pixels" --size 64x48 --seconds 2 --seed 007 >"$work/out" 2>&1 &&
  grep -q '^64x48 ' "$work/out" ||
  { echo "FAIL: maze-present-pixels --size 64x48 --seconds 2: $(cat "$work/out")"; status=1; }
for args in '--held 0' '--held 65' '--refresh 0' '--refresh 501' '--seconds 0' '--seconds 5s' \
            '--seconds' '--size 64x48'; do
  # shellcheck disable=SC2086  # the arguments are split on purpose
  timeout 20 "$display_floor" $args >/dev/null 2>"$work/err"
  rc=$?
  if [ "$rc" != 2 ] || ! grep -q 'maze-display-floor' "$work/err"; then
    echo "FAIL: maze-display-floor $args: exit $rc: $(cat "$work/err")"
    status=1
  fi
done
DISPLAY= timeout 20 "$display_floor" --seconds 1 >/dev/null 2>"$work/err"
rc=$?
if [ "$rc" != 1 ] || ! grep -q '^maze-display-floor: cannot open the display' "$work/err"; then
  echo "FAIL: maze-display-floor without a display: exit $rc: $(cat "$work/err")"
  status=1
fi
# On a server it hands over one picture a refresh, the batches (or single
# pictures) covering the seconds asked for.
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -screen 0 320x240x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  for args in '--seconds 2:120 pictures, 4 a wake-up' \
              '--seconds 2 --held 1:120 pictures, 1 a wake-up' \
              '--seconds 1 --refresh 144:144 pictures, 8 a wake-up'; do
    # shellcheck disable=SC2086  # the arguments are split on purpose
    DISPLAY=":$(head -n1 "$work/display")" timeout 20 "$display_floor" ${args%%:*} \
      >"$work/out" 2>&1
    grep -qx "${args#*:}" "$work/out" ||
      { echo "FAIL: maze-display-floor ${args%%:*}: $(cat "$work/out")"; status=1; }
  done
  kill "$xvfb"
  wait "$xvfb" 2>/dev/null
fi
# saver-cpu.sh refuses bad seconds, sizes and warm-ups before it starts
# anything.
for args in 'x' '0' '5s 64x48' '5 64X48' '5 64x48x' '5 0x48' '5 64x48 /no/saver' \
            "5 64x48 $0 -1" "5 64x48 $display_floor 1 wayland"; do
  # shellcheck disable=SC2086  # the arguments are split on purpose
  timeout 20 bash "$(dirname "$0")/saver-cpu.sh" $args >/dev/null 2>"$work/err"
  rc=$?
  if [ "$rc" != 2 ] || ! grep -q '^saver-cpu: ' "$work/err"; then
    echo "FAIL: saver-cpu.sh $args: exit $rc: $(cat "$work/err")"
    status=1
  fi
done
# Leading zeros are a number like any other.
timeout 60 "$seed_rate" --size 64x48 --count 1 --first 00000000001 >"$work/out" 2>&1 ||
  { echo "FAIL: maze-seed-rate --first 00000000001: $(cat "$work/out")"; status=1; }
exit $status
