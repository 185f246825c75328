#!/usr/bin/env bash
# Cross-builds the saver for 32-bit Windows with MinGW-w64 and tests it under
# Wine: the unit tests and the checks of the saver file (ctest in
# build/windows), maze-render.exe against the native renderer, the file type
# and imports of mazesaver.scr, and end-to-end runs on a private Xvfb display.
# Every Wine run has a time limit (cmake/wine-run.sh), so a hang fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs="${MAZE_JOBS:-$(nproc)}"
build=build/windows
scripts/install-deps.sh build x11 windows

export WINEPREFIX="$root/build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono or Gecko installer
export WINEARCH=win32
wine_run="$root/cmake/wine-run.sh"

xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# A display of our own for everything that opens windows.
display=""
for n in $(seq 90 190); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "test-windows: no free X display number" >&2; exit 1; }
Xvfb ":$display" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# A fresh Wine prefix, created once for the whole run. The server is kept
# alive, and its background services are started here with their output
# away from ctest's pipes, so later runs start fast.
echo "== Wine prefix"
wineserver -k >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
mkdir -p "$(dirname "$WINEPREFIX")"
timeout -k 10 300 wineboot -i </dev/null >/dev/null 2>&1
timeout -k 10 60 wineserver -w
wineserver -p </dev/null >/dev/null 2>&1
MAZE_WINE_TIMEOUT=120 "$wine_run" cmd /c exit </dev/null >/dev/null 2>&1

echo "== Windows cross build"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DMAZE_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs"

failures=0
pass() { echo "ok   $1"; }
fail() { echo "FAIL $1" >&2; failures=$((failures + 1)); }

scr="$build/host/mazesaver.scr"
echo "== mazesaver.scr file"
if file "$scr" | grep -q "PE32 executable (GUI) Intel 80386"; then pass "PE32 GUI Intel 80386"
else fail "file type: $(file -b "$scr")"; fi
dlls=$(i686-w64-mingw32-objdump -p "$scr" | sed -n 's/^\s*DLL Name: //p')
if echo "$dlls" | grep -qiE 'libgcc|libstdc|libwinpthread'; then fail "MinGW runtime DLL imported: $dlls"
else pass "no MinGW runtime DLL ($(echo $dlls))"; fi

echo "== maze-render.exe against the native renderer"
native=build/release/tools/maze-render
if [ ! -x "$native" ]; then
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release -j"$jobs" --target maze-render
fi
while IFS= read -r args; do
  # shellcheck disable=SC2086
  want=$("$native" --hash $args)
  # shellcheck disable=SC2086
  got=$("$wine_run" "$build/tools/maze-render.exe" --hash $args | tr -d '\r')
  if [ -n "$want" ] && [ "$want" = "$got" ]; then pass "same hashes: $args ($(echo "$want" | wc -l) lines)"
  else fail "hashes differ: $args"; diff <(echo "$want") <(echo "$got") | head -5 >&2 || true; fi
done <<'CASES'
--size 64x48 --seed 1 --ticks 400
--size 320x240 --seed 7 --mazes 1
--preview --size 152x112 --seed 3 --mazes 1
--size 1024x768 --seed 4294967295 --ticks 300 --every 50
CASES

echo "== end to end under Wine and Xvfb"
scr_win="Z:$root/$scr"
wintool="$build/tests/windows/wintool.exe"
saver_alive() { "$wine_run" "$wintool" saver >/dev/null 2>&1; }
set_password_flag() {
  if [ "$1" = none ]; then
    "$wine_run" reg delete 'HKCU\Control Panel\desktop' /v ScreenSaveUsePassword /f >/dev/null 2>&1 || true
  else
    "$wine_run" reg add 'HKCU\Control Panel\desktop' /v ScreenSaveUsePassword /t REG_DWORD /d "$1" /f >/dev/null
  fi
}
# Starts "mazesaver.scr /s" in the background; its exit code lands in $1.
start_full_screen() {
  rm -f "$1"
  ( MAZE_WINE_TIMEOUT=60 "$wine_run" "$scr_win" /s >/dev/null 2>&1; echo $? >"$1" ) &
  for _ in $(seq 100); do saver_alive && return 0; sleep 0.1; done
  return 1
}
wait_exit() {  # file with the exit code, seconds
  for _ in $(seq $(($2 * 10))); do [ -s "$1" ] && { cat "$1"; return 0; }; sleep 0.1; done
  echo "none"
}
shot=$(mktemp -d)

# /s shows the maze and ends with 0 on a key press.
set_password_flag none
code_file="$shot/full.code"
if start_full_screen "$code_file"; then
  sleep 1
  import -window root "$shot/full.png"
  colours=$(convert "$shot/full.png" -format '%k' info:)
  white=$(convert "$shot/full.png" -fill black +opaque white -fill white -opaque white \
          -format '%[fx:mean*w*h]' info:)
  if [ "$colours" -ge 2 ] && [ "${white%.*}" -gt 100 ]; then pass "/s shows the maze ($colours colours, ${white%.*} white pixels)"
  else fail "/s shows no maze ($colours colours)"; fi
  xdotool key space
  code=$(wait_exit "$code_file" 10)
  [ "$code" = 0 ] && pass "/s ends with 0 on a key press" || fail "/s after a key: exit $code"
else
  fail "/s: no saver window"
fi

# /c exits at once with 0 and opens no window.
start=$(date +%s)
if MAZE_WINE_TIMEOUT=20 "$wine_run" "$scr_win" /c >/dev/null 2>&1 && ! saver_alive; then
  pass "/c exits at once with 0 ($(( $(date +%s) - start )) s)"
else fail "/c"; fi

# /p <hwnd> inside a window of another program, as the Display control panel does.
if out=$(MAZE_WINE_TIMEOUT=60 "$wine_run" "$build/tests/windows/previewhost.exe" "$scr_win" 152 112 2 | tr -d '\r'); then
  pass "/p: $(echo "$out" | tr '\n' ' ')"
else fail "/p: $(echo "$out" | tr '\n' ' ')"; fi

# A password in use and no PASSWORD.CPL: the failure message, and the saver runs on.
set_password_flag 1
code_file="$shot/password.code"
if start_full_screen "$code_file"; then
  xdotool key space
  box=$(MAZE_WINE_TIMEOUT=30 "$wine_run" "$wintool" messagebox 10 | tr -d '\r' || true)
  if echo "$box" | grep -qx "text パスワードを確認できません" && echo "$box" | grep -qx "caption 設定値取得エラー"; then
    pass "password in use without PASSWORD.CPL shows the failure message"
  else fail "password failure message: $box"; fi
  sleep 1
  if saver_alive && [ ! -s "$code_file" ]; then pass "the saver keeps running after the refused close"
  else fail "the saver ended after the refused close"; fi
  set_password_flag none
  xdotool key space
  code=$(wait_exit "$code_file" 10)
  [ "$code" = 0 ] && pass "with the flag gone a key ends it with 0" || fail "exit after the flag went: $code"
else
  fail "/s with a password: no saver window"
fi
set_password_flag none
rm -rf "$shot"

if [ "$failures" -gt 0 ]; then
  echo "test-windows: $failures check(s) failed" >&2
  exit 1
fi
echo "test-windows: all checks passed"
