#!/usr/bin/env bash
# mazesaver-<version>-setup.exe installed for real under Wine, in a fresh
# prefix of its own: a 64-bit one (win64), where the 32-bit installer's
# system folder is SysWOW64, or a 32-bit one (win32), where it is System32.
#   - an older release, then this one over it, each with /S: exit code 0, one
#     uninstall entry with this version, name, publisher, icon and size, and
#     the file only the older release had is gone;
#   - the files on disk are the ones built and tested here, byte for byte:
#     the saver in the 32-bit system folder only, the renderer, README.txt,
#     LICENSE.txt and the uninstaller under Program Files and nothing else;
#   - SCRNSAVE.EXE names the saver by its short path, and the saver started
#     as Windows starts it, "<SCRNSAVE.EXE> /s" and "/c", works from there;
#   - installing the same version again works;
#   - the uninstaller (UninstallString with /S) clears SCRNSAVE.EXE only while
#     it names this saver;
#   - through its pages the installer ends by opening Screen Saver Settings;
#   - after the last uninstall no file and no key is left behind.
# Usage: installer-wine.sh win32|win64 SETUP.EXE OLDER-SETUP.EXE VERSION OLDER-VERSION
#        PREFIX MAZESAVER.SCR MAZE-RENDER.EXE LICENSE README WINTOOL.EXE
set -u
set -o pipefail
if [ $# -ne 11 ]; then
  echo "usage: installer-wine.sh win32|win64 SETUP.EXE OLDER-SETUP.EXE VERSION OLDER-VERSION PREFIX" \
       "MAZESAVER.SCR MAZE-RENDER.EXE LICENSE README WINTOOL.EXE" >&2
  exit 2
fi
arch=$1
setup=$2
older_setup=$3
version=$4
older_version=$5
export WINEPREFIX=$6
scr=$7
render=$8
license=$9
readme=${10}
wintool=${11}
export WINEARCH=$arch
export LC_ALL=C   # the file lists below sort the same everywhere
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

work=$(mktemp -d)
xvfb_pid=""
saver_pid=""
prefix_ours=""
cleanup() {
  [ -n "$saver_pid" ] && kill "$saver_pid" 2>/dev/null
  [ -n "$prefix_ours" ] && wineserver -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL (installer $arch): $*" >&2; exit 1; }
step() { echo "== $arch: $*"; }
source "$(dirname "${BASH_SOURCE[0]}")/../lib/x-tests.sh"

case "$arch" in
  win64) sysdir=syswow64; other_sysdir=system32; progdir="Program Files (x86)" ;;
  win32) sysdir=system32; other_sysdir=""; progdir="Program Files" ;;
  *) fail "unknown prefix kind '$arch' (win32 or win64)" ;;
esac
for f in "$setup" "$older_setup" "$scr" "$render" "$license" "$readme" "$wintool"; do
  [ -f "$f" ] || fail "missing $f"
done
# A fresh prefix each run; what is there must be an old one, not other data.
if [ -e "$WINEPREFIX" ] && [ ! -f "$WINEPREFIX/system.reg" ]; then
  fail "$WINEPREFIX exists and is not a Wine prefix: not removing it"
fi
prefix_ours=1

# Every Wine run has a time limit, so a hung installer fails the test.
wine_run() {  # SECONDS PROGRAM ARGS...
  local limit=$1; shift
  timeout -k 10 "$limit" wine "$@" </dev/null
}
# A registry value as reg prints it ("" when absent), in the 32-bit view the
# installer writes to (on 64-bit Windows, HKLM\Software\WOW6432Node).
reg_value() {  # KEY NAME
  wine_run 60 reg query "$1" /v "$2" /reg:32 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$(printf '%s' "$2" | sed 's/[.]/[.]/g') *REG_[A-Z_]* *//p"
}
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\mazesaver'
desktop_key='HKCU\Control Panel\Desktop'

Xvfb -displayfd 5 -screen 0 640x480x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
DISPLAY=$(display_in "$work/display") || fail "Xvfb did not start"
export DISPLAY

step "fresh prefix"
wineserver -k >/dev/null 2>&1
rm -rf "$WINEPREFIX"
mkdir -p "$(dirname "$WINEPREFIX")"
timeout -k 10 400 wineboot -i </dev/null >"$work/wineboot.log" 2>&1 ||
  fail "wineboot: $(tail -n3 "$work/wineboot.log")"
timeout -k 10 120 wineserver -w
drive_c="$WINEPREFIX/drive_c"
[ -d "$drive_c/windows/$sysdir" ] || fail "no $sysdir in the new $arch prefix"

# What the prefix holds before any install: every file and folder (but the
# ~nsuN.tmp folders in the user's Temp: NSIS's uninstaller runs a copy of
# itself, Un.exe, from there so that it can delete its own file, and the copy
# of the last run is not always gone yet) and every registry key (but
# NetworkCards, which Wine fills anew for each session). Wine writes the
# registry to disk when its server ends.
snapshot() {  # NAME
  (cd "$drive_c" && find . -path './users/*/Temp/~nsu*.tmp' -prune -o -print |
     sort) >"$work/$1.files"
  cat "$WINEPREFIX"/system.reg "$WINEPREFIX"/user.reg |
    sed -n 's/^\(\[[^]]*\]\).*/\1/p' | grep -v 'CurrentVersion\\\\NetworkCards' |
    sort >"$work/$1.keys"
}
snapshot before

install() {  # SETUP.EXE
  local code
  wine_run 300 "$1" /S >"$work/install.log" 2>&1
  code=$?
  [ "$code" = 0 ] || fail "$(basename "$1") /S exited with $code: $(tail -n3 "$work/install.log")"
  timeout -k 10 120 wineserver -w   # nothing of the installer is still running
}

# Everything an install of VERSION must have left: the files, with the
# names given after the version also under Program Files.
check_installed() {  # VERSION [FILE...]
  local v=$1 scr_path="$drive_c/windows/$sysdir/mazesaver.scr"
  shift
  local expected
  expected=$(printf './%s\n' LICENSE.txt README.txt Uninstall.exe maze-render.exe "$@" | sort | tr '\n' ' ')
  [ -f "$scr_path" ] || fail "no mazesaver.scr in $sysdir"
  cmp -s "$scr_path" "$scr" || fail "the installed mazesaver.scr differs from the tested one"
  if [ -n "$other_sysdir" ] && [ -e "$drive_c/windows/$other_sysdir/mazesaver.scr" ]; then
    fail "mazesaver.scr also in $other_sysdir, the 64-bit system folder"
  fi
  local dir="$drive_c/$progdir/mazesaver"
  local listed
  listed=$(cd "$dir" 2>/dev/null && find . -mindepth 1 | sort | tr '\n' ' ')
  [ "$listed" = "$expected" ] ||
    fail "$progdir\\mazesaver holds: $listed"
  cmp -s "$dir/maze-render.exe" "$render" || fail "the installed maze-render.exe differs from the built one"
  cmp -s "$dir/LICENSE.txt" "$license" || fail "the installed licence differs"
  cmp -s "$dir/README.txt" "$readme" || fail "the installed README.txt differs"

  local name publisher display_version icon size uninstall
  name=$(reg_value "$uninstall_key" DisplayName)
  publisher=$(reg_value "$uninstall_key" Publisher)
  display_version=$(reg_value "$uninstall_key" DisplayVersion)
  icon=$(reg_value "$uninstall_key" DisplayIcon)
  size=$(reg_value "$uninstall_key" EstimatedSize)
  uninstall=$(reg_value "$uninstall_key" UninstallString)
  echo "uninstall entry: '$name' '$display_version' '$publisher' icon '$icon' size '$size' '$uninstall'"
  [ "$name" = mazesaver ] || fail "DisplayName '$name'"
  [ "$publisher" = "The mazesaver developers" ] || fail "Publisher '$publisher'"
  [ "$display_version" = "$v" ] || fail "DisplayVersion '$display_version', not $v"
  [ "${icon,,}" = "c:\\windows\\$sysdir\\mazesaver.scr,0" ] || fail "DisplayIcon '$icon'"
  [ "${uninstall,,}" = "\"c:\\${progdir,,}\\mazesaver\\uninstall.exe\"" ] ||
    fail "UninstallString '$uninstall'"
  # EstimatedSize is in KiB: at least the saver and the renderer, at most
  # everything installed.
  local kib=$(( $(printf '%d' "$size") )) least most
  least=$(( ($(stat -c %s "$scr") + $(stat -c %s "$render")) / 1024 ))
  most=$(( $(du -sb --apparent-size "$dir" | cut -f1) / 1024 + $(stat -c %s "$scr_path") / 1024 + 1 ))
  [ "$kib" -ge "$least" ] && [ "$kib" -le "$most" ] ||
    fail "EstimatedSize $kib KiB, not between $least and $most"
  local entries
  entries=$(wine_run 60 reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /reg:32 |
            tr -d '\r' | grep -ci 'mazesaver')
  [ "$entries" = 1 ] || fail "$entries uninstall entries for mazesaver"

  # The current saver: a short path (no part longer than 8.3, no space) that
  # leads to the installed file.
  local current unix
  current=$(reg_value "$desktop_key" SCRNSAVE.EXE)
  echo "SCRNSAVE.EXE: $current"
  echo "$current" | grep -Eiq '^[a-z]:(\\[^\\ .]{1,8}(\.[^\\ .]{1,3})?)+$' ||
    fail "SCRNSAVE.EXE '$current' is not a short path"
  unix=$(winepath -u "$current" 2>/dev/null | tr -d '\r')
  [ "$unix" -ef "$scr_path" ] || fail "SCRNSAVE.EXE '$current' leads to '$unix', not the installed saver"
}

# Uninstalls as Apps and winget do: UninstallString with /S. The uninstaller
# runs a copy of itself and returns at once; its work is over when the
# prefix has no process left.
uninstall() {
  local command code
  command=$(reg_value "$uninstall_key" UninstallString)
  [ -n "$command" ] || fail "no UninstallString"
  command=${command//\"/}
  wine_run 120 "$command" /S >"$work/uninstall.log" 2>&1
  code=$?
  [ "$code" = 0 ] || fail "uninstaller /S exited with $code: $(tail -n3 "$work/uninstall.log")"
  timeout -k 10 120 wineserver -w
}

# The saver as Windows starts it: the SCRNSAVE.EXE value with /s, then /c.
check_saver_runs() {
  local current
  current=$(reg_value "$desktop_key" SCRNSAVE.EXE)
  ( wine_run 60 "$current" /s >/dev/null 2>&1; echo $? >"$work/code" ) &
  saver_pid=$!
  for _ in $(seq 150); do wine_run 30 "$wintool" saver >/dev/null 2>&1 && break; sleep 0.2; done
  wine_run 30 "$wintool" saver >/dev/null 2>&1 || fail "'$current /s' shows no saver window"
  sleep 1
  import -window root "$work/shot.png" || fail "no screenshot"
  local white
  white=$(convert "$work/shot.png" -fill black +opaque white -fill white -opaque white \
          -format '%[fx:round(mean*w*h)]' info:)
  [ "$white" -gt 100 ] || fail "no maze on screen from '$current /s' ($white white pixels)"
  xdotool key space
  for _ in $(seq 100); do [ -s "$work/code" ] && break; sleep 0.1; done
  [ "$(cat "$work/code" 2>/dev/null)" = 0 ] ||
    fail "'$current /s' did not end with 0 on a key: $(cat "$work/code" 2>/dev/null)"
  saver_pid=""
  rm -f "$work/code"
  wine_run 30 "$current" /c >/dev/null 2>&1 || fail "'$current /c' failed"
  wine_run 30 "$wintool" saver >/dev/null 2>&1 && fail "'$current /c' left a saver window"
  echo "ok: '$current' runs /s and /c"
}

start=$SECONDS
step "install $older_version, then $version over it"
install "$older_setup"
check_installed "$older_version" OLDER-ONLY.txt
# The older version's uninstaller runs first: its own file goes too.
install "$setup"
check_installed "$version"
check_saver_runs
step "install $version again"
install "$setup"
check_installed "$version"

# SCRNSAVE.EXE after the uninstall, for what it held before: cleared while
# it names this saver (as installed, or by its long path in other letters,
# as the settings dialog may store it), kept when another saver was chosen.
long_path="C:\\WINDOWS\\${sysdir^^}\\MAZESAVER.SCR"
while read -r case_name value expected; do
  step "uninstall with SCRNSAVE.EXE $case_name"
  [ -n "$(reg_value "$uninstall_key" UninstallString)" ] || install "$setup"
  case "$value" in
    installed) ;;
    long) wine_run 60 reg add "$desktop_key" /v SCRNSAVE.EXE /d "$long_path" /f >/dev/null ;;
    *) wine_run 60 reg add "$desktop_key" /v SCRNSAVE.EXE /d "$value" /f >/dev/null ;;
  esac
  uninstall
  left=$(reg_value "$desktop_key" SCRNSAVE.EXE)
  case "$expected" in
    cleared) [ -z "$left" ] || fail "SCRNSAVE.EXE still '$left' after the uninstall ($case_name)" ;;
    kept) [ "$left" = "$value" ] || fail "SCRNSAVE.EXE '$left', not the other saver '$value'" ;;
  esac
  [ -z "$(reg_value "$uninstall_key" DisplayName)" ] || fail "the uninstall entry is still there"
  [ ! -e "$drive_c/windows/$sysdir/mazesaver.scr" ] || fail "mazesaver.scr still in $sysdir"
done <<'EOF'
as-installed installed cleared
long-path long cleared
other-saver C:\windows\system32\other.scr kept
EOF
wine_run 60 reg delete "$desktop_key" /v SCRNSAVE.EXE /f >/dev/null

# With its pages: Return takes the default button of each (Next, I Agree,
# Next, Install, then Finish with "Open Screen Saver Settings" ticked). Wine
# has no Screen Saver Settings (desk.cpl), so the check is that Control Panel
# was started for it, in Wine's trace of the processes created.
step "install with its pages; Finish opens Screen Saver Settings"
rm -f "$work/code"
( WINEDEBUG=+process wine_run 300 "$setup" >"$work/pages.log" 2>&1; echo $? >"$work/code" ) &
for _ in $(seq 60); do
  sleep 2
  [ -s "$work/code" ] && break
  xdotool key Return
done
[ "$(cat "$work/code" 2>/dev/null)" = 0 ] || fail "the installer with its pages: exit $(cat "$work/code" 2>/dev/null)"
timeout -k 10 60 wineserver -w
grep -F 'CreateProcessInternalW app (null) cmdline L"\"C:\\windows\\system32\\control.exe\" desk.cpl,,@screensaver"' \
  "$work/pages.log" >/dev/null ||
  fail "Finish did not start Screen Saver Settings; processes started: $(grep -o 'cmdline L"[^)]*' "$work/pages.log" | tr '\n' ' ')"
grep -F 'NtCreateUserProcess L"\\??\\C:\\windows\\system32\\control.exe" pid ' "$work/pages.log" >/dev/null ||
  fail "Control Panel did not start"
check_installed "$version"
uninstall

step "nothing left behind"
timeout -k 10 120 wineserver -w
snapshot after
diff "$work/before.files" "$work/after.files" >"$work/files.diff" ||
  fail "files differ from before the install: $(head -n20 "$work/files.diff" | tr '\n' ' ')"
diff "$work/before.keys" "$work/after.keys" >"$work/keys.diff" ||
  fail "registry keys differ from before the install: $(head -n20 "$work/keys.diff" | tr '\n' ' ')"
echo "ok: installer $arch ($((SECONDS - start)) s of installs and uninstalls)"
