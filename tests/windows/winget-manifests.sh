#!/usr/bin/env bash
# packaging/winget/make-manifests.sh on the installer built here: the three
# manifests of the release (version, installer, default locale) in the
# winget-pkgs layout, all of this version, the installer's with the file's
# SHA-256 and address; and bad input refused with a message, writing nothing.
# Usage: winget-manifests.sh MAKE-MANIFESTS.SH SETUP.EXE VERSION
set -u
if [ $# -ne 3 ]; then
  echo "usage: winget-manifests.sh MAKE-MANIFESTS.SH SETUP.EXE VERSION" >&2
  exit 2
fi
make=$1
setup=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL (winget): $*" >&2; exit 1; }
[ -f "$setup" ] || fail "no installer at $setup"
name=$(basename "$setup")
url="https://example.org/releases/download/v$version/$name"

out="$work/good"
dir=$(bash "$make" "$setup" "$url" "$out" 2>"$work/err") || fail "refused the built installer: $(cat "$work/err")"
[ "$dir" = "$out/manifests/m/Mazesaver/Mazesaver/$version" ] || fail "wrote to '$dir'"
listed=$(cd "$dir" && ls | tr '\n' ' ')
[ "$listed" = "Mazesaver.Mazesaver.installer.yaml Mazesaver.Mazesaver.locale.en-US.yaml Mazesaver.Mazesaver.yaml " ] ||
  fail "manifests: $listed"
field() { sed -n "s/^ *-\{0,1\} *$2: *//p" "$dir/$1"; }  # FILE KEY
for f in Mazesaver.Mazesaver.yaml Mazesaver.Mazesaver.installer.yaml Mazesaver.Mazesaver.locale.en-US.yaml; do
  [ "$(field "$f" PackageIdentifier)" = Mazesaver.Mazesaver ] || fail "$f: PackageIdentifier $(field "$f" PackageIdentifier)"
  [ "$(field "$f" PackageVersion)" = "$version" ] || fail "$f: PackageVersion $(field "$f" PackageVersion)"
  [ "$(field "$f" ManifestVersion)" = 1.6.0 ] || fail "$f: ManifestVersion $(field "$f" ManifestVersion)"
  grep -q '@[A-Z_]*@' "$dir/$f" && fail "$f: a placeholder is left: $(grep '@[A-Z_]*@' "$dir/$f")"
  grep -q $'\t' "$dir/$f" && fail "$f: a tab (YAML takes spaces only)"
done
[ "$(field Mazesaver.Mazesaver.yaml ManifestType)" = version ] || fail "version manifest's type"
[ "$(field Mazesaver.Mazesaver.yaml DefaultLocale)" = en-US ] || fail "DefaultLocale"
[ "$(field Mazesaver.Mazesaver.locale.en-US.yaml ManifestType)" = defaultLocale ] || fail "locale manifest's type"
installer=Mazesaver.Mazesaver.installer.yaml
[ "$(field $installer ManifestType)" = installer ] || fail "installer manifest's type"
sha=$(sha256sum "$setup" | cut -d' ' -f1)
[ "$(field $installer InstallerSha256)" = "${sha^^}" ] ||
  fail "InstallerSha256 $(field $installer InstallerSha256), the file's is $sha"
[ "$(field $installer InstallerUrl)" = "$url" ] || fail "InstallerUrl $(field $installer InstallerUrl)"
[ "$(field $installer DisplayVersion)" = "$version" ] || fail "DisplayVersion $(field $installer DisplayVersion)"
[ "$(field $installer InstallerType)" = nullsoft ] || fail "InstallerType $(field $installer InstallerType)"
[ "$(field $installer Architecture)" = x86 ] || fail "Architecture $(field $installer Architecture)"
# The same names the installer writes into its uninstall entry
# (installer-wine.sh checks those).
[ "$(field $installer DisplayName)" = mazesaver ] || fail "DisplayName $(field $installer DisplayName)"
[ "$(field $installer ProductCode | sort -u)" = mazesaver ] || fail "ProductCode $(field $installer ProductCode)"
echo "ok: manifests for $name ($version, $sha)"

# Bad input: exit code 2, one line naming the fault, nothing written.
cp "$setup" "$work/renamed-setup.exe"
printf 'not a program\n' >"$work/mazesaver-$version-setup.exe"
mkdir -p "$work/mz" && { printf 'MZ'; head -c 4000 /dev/zero; } >"$work/mz/mazesaver-$version-setup.exe"
while IFS='|' read -r case_name file address message; do
  file=${file//WORK/$work}; file=${file//SETUP/$setup}; file=${file//VERSION/$version}
  address=${address//NAME/$name}; message=${message//NAME/$name}
  rm -rf "$work/bad"
  bash "$make" "$file" "$address" "$work/bad" >"$work/out" 2>"$work/err"
  code=$?
  [ "$code" = 2 ] || fail "$case_name: exit code $code ($(cat "$work/err"))"
  [ "$(wc -l <"$work/err")" = 1 ] && grep -q "^make-manifests: .*$message" "$work/err" ||
    fail "$case_name: message '$(cat "$work/err")', wanted '$message'"
  [ ! -e "$work/bad" ] || fail "$case_name: wrote $(find "$work/bad" | tr '\n' ' ')"
  echo "ok: $case_name: $(cat "$work/err")"
done <<'EOF'
missing file|WORK/none/mazesaver-1.0.0-setup.exe|https://example.org/NAME|no installer at
name without a version|WORK/renamed-setup.exe|https://example.org/renamed-setup.exe|is not named mazesaver-<version>-setup.exe
not a program|WORK/mazesaver-VERSION-setup.exe|https://example.org/NAME|is not a Windows program
a program but no installer|WORK/mz/mazesaver-VERSION-setup.exe|https://example.org/NAME|is not an NSIS installer
plain http|SETUP|http://example.org/NAME|is not https://
address of another file|SETUP|https://example.org/mazesaver-0.1-setup.exe|does not end in /NAME
space in the address|SETUP|https://example.org/a b/NAME|holds a space
EOF
echo "ok: winget"
