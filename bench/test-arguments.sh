#!/bin/sh
# The benchmarks refuse values that are not whole numbers in range with a
# message and exit code 2, instead of reading as much of them as looks like
# a number and running with that.
# Usage: bench/test-arguments.sh <maze-seed-rate> <maze-seeding-bench> <maze-present-pixels>
seed_rate=$1
seeding_bench=$2
present_pixels=$3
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
# saver-cpu.sh refuses bad seconds, sizes and warm-ups before it starts
# anything.
for args in 'x' '0' '5s 64x48' '5 64X48' '5 64x48x' '5 0x48' '5 64x48 /no/saver' \
            "5 64x48 $0 -1"; do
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
