#!/usr/bin/env bash
# Writes the winget manifests of a release for a built (and signed) installer:
# the version, installer and default-locale manifests from the .in files next
# to this script, with the version taken from the installer's name, its
# SHA-256 and the address it is published at. They land in the layout of the
# winget-pkgs repository: OUT-DIR/manifests/m/Mazesaver/Mazesaver/<version>/.
# Usage: packaging/winget/make-manifests.sh SETUP.EXE URL [OUT-DIR]
#   SETUP.EXE  mazesaver-<version>-setup.exe, exactly as it is published
#   URL        https:// address of that file on the release page
#   OUT-DIR    where to write (default: build/winget in the source tree)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
usage="usage: make-manifests.sh mazesaver-<version>-setup.exe https://.../mazesaver-<version>-setup.exe [out-dir]"
fail() { echo "make-manifests: $*" >&2; exit 2; }

[ $# -ge 2 ] && [ $# -le 3 ] || fail "$usage"
setup=$1
url=$2
out=${3:-$here/../../build/winget}

[ -f "$setup" ] || fail "no installer at '$setup'"
name=$(basename "$setup")
version=$(printf '%s' "$name" | sed -n 's/^mazesaver-\([0-9][0-9]*\(\.[0-9][0-9]*\)\{1,3\}\)-setup\.exe$/\1/p')
[ -n "$version" ] || fail "'$name' is not named mazesaver-<version>-setup.exe (version: digits and dots)"
# A truncated or wrong file would get a checksum all the same.
head -c 2 "$setup" | grep -q '^MZ$' || fail "'$setup' is not a Windows program"
grep -aq 'Nullsoft' "$setup" || fail "'$setup' is not an NSIS installer"
# winget downloads over HTTPS only; the address names the very file hashed.
case "$url" in
  https://*/"$name") ;;
  https://*) fail "the address '$url' does not end in /$name" ;;
  *) fail "the address '$url' is not https://" ;;
esac
printf '%s' "$url" | grep -q '[[:space:]"'"'"'#]' && fail "the address '$url' holds a space, a quote or '#'"

# sed's replacement text gives "&", "|" and "\\" meanings of their own.
url_text=$(printf '%s' "$url" | sed 's/[&|\\]/\\&/g')
sha=$(sha256sum "$setup" | cut -d' ' -f1 | tr 'a-f' 'A-F')
dir="$out/manifests/m/Mazesaver/Mazesaver/$version"
mkdir -p "$dir" || fail "cannot create '$dir'"
for template in "$here"/*.yaml.in; do
  target="$dir/$(basename "$template" .in)"
  sed -e "s|@VERSION@|$version|g" -e "s|@INSTALLER_SHA256@|$sha|g" \
      -e "s|@INSTALLER_URL@|$url_text|g" "$template" >"$target" || fail "cannot write '$target'"
done
echo "$dir"
