#!/usr/bin/env bash
# The Windows installer: cpack -G NSIS makes mazesaver-<version>-setup.exe from
# this build with Debian's makensis, and a second one that calls itself an
# older version, for the test that installs over an older release
# (installer-wine.sh), which also installs OLDER-ONLY.txt. Both land in OUT-DIR. The installer is a 32-bit
# program that asks for elevation (its manifest requires an administrator)
# and carries the files built and tested here; installer-wine.sh installs it
# and compares what it put on disk with them byte for byte.
# Usage: package-installer.sh BUILD-DIR VERSION OLDER-VERSION OUT-DIR
set -u
if [ $# -ne 4 ]; then
  echo "usage: package-installer.sh BUILD-DIR VERSION OLDER-VERSION OUT-DIR" >&2
  exit 2
fi
build=$1
version=$2
older=$3
out=$4
fail() { echo "FAIL (installer package): $*" >&2; exit 1; }
command -v makensis >/dev/null || fail "makensis is missing (Debian package nsis)"

rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
make_installer() {  # VERSION [more cpack options]
  local v=$1
  shift
  cpack -G NSIS -B "$out/cpack-$v" -D CPACK_PACKAGE_VERSION="$v" "$@" \
        --config "$build/CPackConfig.cmake" >"$out/cpack-$v.log" 2>&1 ||
    fail "cpack for $v: $(grep -i -m5 -E 'error|warning' "$out/cpack-$v.log"; \
          tail -n20 "$out/cpack-$v"/_CPack_Packages/*/NSIS/NSISOutput.log 2>/dev/null)"
  local exe="$out/cpack-$v/mazesaver-$v-setup.exe"
  [ -f "$exe" ] || fail "no $(basename "$exe"): $(ls "$out/cpack-$v")"
  mv "$exe" "$out/"
  rm -rf "$out/cpack-$v"
}
make_installer "$version"
# The older one also installs a file that this version no longer has: after
# installing over it, the file must be gone with the rest of the old version.
mkdir -p "$out/older-only"
echo "installed by $older only" >"$out/older-only/OLDER-ONLY.txt"
make_installer "$older" -D "CPACK_INSTALLED_DIRECTORIES=$out/older-only;."

setup="$out/mazesaver-$version-setup.exe"
kind=$(file -b "$setup")
case "$kind" in
  *"PE32 executable"*"Intel 80386"*"Nullsoft Installer"*) ;;
  *) fail "not a 32-bit NSIS installer: $kind" ;;
esac
# The manifest in the installer's resources makes Windows ask for elevation.
grep -aq 'level="requireAdministrator"' "$setup" ||
  fail "the installer does not ask for elevation (no requireAdministrator in its manifest)"
echo "ok: $(basename "$setup") ($(stat -c %s "$setup") bytes, $kind)"
