#!/usr/bin/env bash
# One end-to-end case of mazesaver.scr under Wine, on the display in DISPLAY
# (scripts/test-windows.sh starts a private Xvfb for the whole run).
# Usage: e2e-wine.sh CASE WINE_RUN MAZESAVER_SCR WINTOOL PREVIEWHOST
set -u
case_name=$1
wine_run=$2
scr_win="Z:$3"
wintool=$4
previewhost=$5

work=$(mktemp -d)
saver_pid=""
cleanup() {
  [ -n "$saver_pid" ] && kill "$saver_pid" 2>/dev/null
  set_password_flag none
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL ($case_name): $*" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY"

saver_alive() { "$wine_run" "$wintool" saver >/dev/null 2>&1; }
set_password_flag() {
  if [ "$1" = none ]; then
    "$wine_run" reg delete 'HKCU\Control Panel\desktop' /v ScreenSaveUsePassword /f >/dev/null 2>&1 || true
  else
    "$wine_run" reg add 'HKCU\Control Panel\desktop' /v ScreenSaveUsePassword /t REG_DWORD /d "$1" /f >/dev/null
  fi
}
# Starts "mazesaver.scr /s" in the background; its exit code lands in $work/code.
start_full_screen() {
  ( MAZE_WINE_TIMEOUT=60 "$wine_run" "$scr_win" /s >/dev/null 2>&1; echo $? >"$work/code" ) &
  saver_pid=$!
  for _ in $(seq 100); do saver_alive && return 0; sleep 0.1; done
  fail "no saver window"
}
# Prints the saver's exit code once it has ended, or "none" after $1 seconds.
wait_exit() {
  for _ in $(seq $(($1 * 10))); do
    [ -s "$work/code" ] && { cat "$work/code"; saver_pid=""; return 0; }
    sleep 0.1
  done
  echo none
}

case "$case_name" in
  full_screen)
    # /s shows the maze and ends with 0 on a key press.
    set_password_flag none
    start_full_screen
    sleep 1
    import -window root "$work/full.png"
    colours=$(convert "$work/full.png" -format '%k' info:)
    white=$(convert "$work/full.png" -fill black +opaque white -fill white -opaque white \
            -format '%[fx:mean*w*h]' info:)
    [ "$colours" -ge 2 ] && [ "${white%.*}" -gt 100 ] ||
      fail "no maze on screen ($colours colours, ${white%.*} white pixels)"
    xdotool key space
    code=$(wait_exit 10)
    [ "$code" = 0 ] || fail "exit $code after a key"
    ;;
  configure)
    # /c exits at once with 0 and opens no window.
    start=$SECONDS
    MAZE_WINE_TIMEOUT=20 "$wine_run" "$scr_win" /c >/dev/null 2>&1 || fail "/c failed"
    saver_alive && fail "/c left a saver window"
    [ $((SECONDS - start)) -le 15 ] || fail "/c took $((SECONDS - start)) s"
    ;;
  preview)
    # /p <hwnd> inside a window of another program, as the Display control
    # panel does.
    out=$(MAZE_WINE_TIMEOUT=60 "$wine_run" "$previewhost" "$scr_win" 152 112 2 | tr -d '\r') ||
      fail "$(echo "$out" | tr '\n' ' ')"
    echo "$out"
    ;;
  password_failure)
    # A password in use and no PASSWORD.CPL: the failure message, and the
    # saver runs on; once the flag is gone a key ends it.
    set_password_flag 1
    start_full_screen
    xdotool key space
    box=$(MAZE_WINE_TIMEOUT=30 "$wine_run" "$wintool" messagebox 10 | tr -d '\r' || true)
    echo "$box" | grep -qx "text パスワードを確認できません" &&
      echo "$box" | grep -qx "caption 設定値取得エラー" || fail "message was: $box"
    sleep 1
    saver_alive && [ ! -s "$work/code" ] || fail "the saver ended after the refused close"
    set_password_flag none
    xdotool key space
    code=$(wait_exit 10)
    [ "$code" = 0 ] || fail "exit $code after the flag went"
    ;;
  *)
    fail "unknown case" ;;
esac
echo "ok: $case_name"
