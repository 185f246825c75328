#!/usr/bin/env bash
# Checks the Debian package on a fresh Debian 12 system (run it there as
# root): it installs with apt-get, `mazesaver --root` then draws under Xvfb
# and ends with 0 on SIGTERM, maze-render runs, and removing the package
# leaves nothing of it behind.
# Usage: scripts/test-deb.sh path/to/mazesaver_VERSION_ARCH.deb
set -euo pipefail

deb=$(readlink -f "${1:?usage: test-deb.sh mazesaver_VERSION_ARCH.deb}")
[ -f "$deb" ] || { echo "test-deb: no file $deb" >&2; exit 2; }
export DEBIAN_FRONTEND=noninteractive

fail() { echo "test-deb: FAIL: $*" >&2; exit 1; }

# What the test itself needs comes first, so that it is part of the "before".
apt-get update -qq >/dev/null
apt-get install -y -qq --no-install-recommends xvfb x11-apps >/dev/null

# Every file outside the package manager's own records and the logs.
snapshot() {
  find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp -o -path /run \
                  -o -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache \
                  -o -path /var/log -o -path /root \) -prune -o -print 2>/dev/null | sort
}
work=$(mktemp -d)
xvfb_pid=""
saver_pid=""
cleanup() {
  for pid in $saver_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
snapshot >"$work/before"

echo "test-deb: installing $(basename "$deb")"
apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
for path in /usr/bin/mazesaver /usr/bin/maze-render /usr/libexec/xscreensaver/mazesaver \
            /usr/share/xscreensaver/config/mazesaver.xml /usr/share/man/man1/mazesaver.1.gz \
            /usr/share/man/man1/maze-render.1.gz /usr/share/doc/mazesaver/copyright \
            /usr/share/doc/mazesaver/changelog.gz \
            /usr/share/icons/hicolor/32x32/apps/mazesaver.png; do
  [ -e "$path" ] || fail "$path is not installed"
done
# The daemons' entry is the saver in bin, not a second copy of it.
[ -L /usr/libexec/xscreensaver/mazesaver ] &&
  [ "$(readlink -f /usr/libexec/xscreensaver/mazesaver)" = /usr/bin/mazesaver ] ||
  fail "/usr/libexec/xscreensaver/mazesaver is not a link to /usr/bin/mazesaver"

lines=$(maze-render --size 64x48 --seed 1 --ticks 5 --hash | grep -c '^tick ')
[ "$lines" = 6 ] || fail "maze-render printed $lines tick lines"

Xvfb -displayfd 5 -screen 0 320x240x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

mazesaver --root 2>"$work/saver.err" &
saver_pid=$!
sleep 1.5
kill -0 "$saver_pid" 2>/dev/null || fail "mazesaver --root ended: $(cat "$work/saver.err")"
# The screen's pixels are the last 320 x 240 x 4 bytes of the dump: some of
# them are not black once the maze is drawn.
lit=$(xwd -root -silent | tail -c $((320 * 240 * 4)) | tr -d '\000' | wc -c)
[ "$lit" -gt 1000 ] || fail "nothing drawn on the screen"
kill -TERM "$saver_pid"
code=0
wait "$saver_pid" || code=$?
saver_pid=""
[ "$code" = 0 ] || fail "mazesaver --root ended with $code on SIGTERM"

set +e
/usr/libexec/xscreensaver/mazesaver --window-id 0x3fffff 2>"$work/message"
code=$?
set -e
[ "$code" = 1 ] && grep -q "no window 0x3fffff" "$work/message" || fail "bad window id not reported"
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""

echo "test-deb: removing the package"
apt-get purge -y -qq --autoremove mazesaver >/dev/null
snapshot >"$work/after"
if ! diff -u "$work/before" "$work/after" >"$work/diff"; then
  cat "$work/diff" >&2
  fail "removing the package left files behind or took others"
fi
echo "test-deb: ok"
