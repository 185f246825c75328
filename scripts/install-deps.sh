#!/usr/bin/env bash
# Installs the Debian packages that the build, the tools and the tests need.
# Idempotent and quiet: only packages that are missing are installed.
# Usage: scripts/install-deps.sh [group ...]   (default: all groups)
#   build    compiler, CMake, the image libraries of maze-render, file
#            (cpack reads the programs' dependencies through it), and the
#            Wayland client library with wayland-scanner and wayland-protocols
#   x11      what the saver needs to build and run on a display
#   test     GoogleTest, clang with its sanitizer and fuzzer runtime, the
#            programs the tests drive: Xvfb, xdotool, xev, xlogo, ImageMagick,
#            the Wayland compositors sway, weston and KWin (the one with
#            fractional scaling), grim, wtype, swayidle, and lintian for the
#            Debian package
#   windows  the MinGW-w64 cross compiler, Wine with its 32-bit and 64-bit
#            loaders (the installer is tested in a prefix of each kind) and
#            makensis (nsis) for the installer
#   web      emscripten (emcc, from Debian: no SDK download) for the web page,
#            Chromium to run its tests headless, python3 for their static
#            server and browser driver
set -euo pipefail

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(build x11 test windows web)

want=()
need_i386=0
want_clang_runtime=0
for g in "${groups[@]}"; do
  case "$g" in
    build) want+=(build-essential cmake pkg-config libpng-dev libgif-dev file
                  libwayland-dev wayland-protocols) ;;
    x11) want+=(libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxft-dev libfontconfig-dev
                fonts-ipafont-gothic) ;;
    test) want+=(libgtest-dev googletest clang time libxfixes-dev xvfb xdotool x11-utils
                 x11-apps imagemagick xscreensaver xsecurelock
                 xserver-xephyr xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
                 sway grim wtype swayidle weston kwin-wayland python3 lintian)
          want_clang_runtime=1 ;;
    windows) want+=(g++-mingw-w64-i686 mingw-w64-i686-dev binutils-mingw-w64-i686 wine wine32:i386 libxinerama1:i386
             wine64 nsis zip unzip)
             need_i386=1 ;;
    web) want+=(emscripten chromium python3) ;;
    *) echo "install-deps: unknown group '$g'" >&2; exit 2 ;;
  esac
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ "$need_i386" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi

updated=0
install_missing() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "install-deps: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  if [ "$updated" = 0 ]; then
    $SUDO apt-get update -qq >/dev/null
    updated=1
  fi
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

install_missing "${want[@]}"

# The sanitizer and libFuzzer runtime of the clang that is installed.
if [ "$want_clang_runtime" = 1 ]; then
  major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\)\..*/\1/p' | head -n1)
  [ -n "$major" ] || { echo "install-deps: cannot tell the version of clang" >&2; exit 1; }
  install_missing "libclang-rt-$major-dev"
fi
