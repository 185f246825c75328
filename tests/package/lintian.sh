#!/usr/bin/env bash
# Makes the Debian package of a build tree and checks it: lintian finds no
# error and no warning, every program is built with the hardening flags
# (lintian's hardening-* notes), the manual pages and the changelog are
# compressed, and the saver is installed once: the entry in the daemons'
# folder is a relative link to bin/mazesaver.
# Usage: lintian.sh CPACK BUILD_DIR OUTPUT_DIR
set -u
cpack=$1
build=$2
out=$3

fail() { echo "FAIL: $*" >&2; exit 1; }
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps.sh test)"

rm -rf "$out"
mkdir -p "$out"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log" >&2; fail "cpack could not make the package"; }
debs=("$out"/mazesaver_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single package: ${debs[*]}"
deb=${debs[0]}

failed=0
# Errors and warnings fail; the informational notes are shown, and the
# hardening ones among them fail too.
lintian --display-info --fail-on error,warning "$deb" >"$out/lintian.txt" 2>"$out/lintian.err"
code=$?
cat "$out/lintian.txt"
[ "$code" = 0 ] || { echo "FAIL: lintian ended with $code" >&2; cat "$out/lintian.err" >&2; failed=1; }
if grep -q ' hardening-' "$out/lintian.txt"; then
  echo "FAIL: programs built without the hardening flags" >&2
  failed=1
fi

dpkg-deb -c "$deb" >"$out/contents.txt" || fail "dpkg-deb cannot list $deb"
link=$(awk '$6 == "./usr/libexec/xscreensaver/mazesaver" { print substr($1, 1, 1), $7, $8 }' \
         "$out/contents.txt")
if [ "$link" != "l -> ../../bin/mazesaver" ]; then
  echo "FAIL: usr/libexec/xscreensaver/mazesaver is not a link to ../../bin/mazesaver: '$link'" >&2
  failed=1
fi
for path in ./usr/bin/mazesaver ./usr/bin/maze-render ./usr/share/man/man1/mazesaver.1.gz \
            ./usr/share/man/man1/maze-render.1.gz ./usr/share/doc/mazesaver/changelog.gz \
            ./usr/share/doc/mazesaver/copyright; do
  awk -v p="$path" '$6 == p && substr($1, 1, 1) == "-" { found = 1 } END { exit !found }' \
    "$out/contents.txt" || { echo "FAIL: no file $path in the package" >&2; failed=1; }
done
[ "$failed" = 0 ] || exit 1
echo "ok: $(basename "$deb")"
