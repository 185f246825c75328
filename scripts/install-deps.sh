#!/usr/bin/env bash
# Installs the Debian packages that the build, the tools and the tests need.
# Idempotent and quiet: only packages that are missing are installed.
# Usage: scripts/install-deps.sh [group ...]   groups: build x11 windows (default: all)
set -euo pipefail

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(build x11 windows)

want=()
need_i386=0
for g in "${groups[@]}"; do
  case "$g" in
    build) want+=(build-essential cmake pkg-config libgtest-dev libgmock-dev googletest
                  libbenchmark-dev libpng-dev libgif-dev clang libclang-rt-14-dev time) ;;
    x11) want+=(libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxft-dev libxfixes-dev libfontconfig-dev
                xvfb xserver-xephyr xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils xdotool x11-utils x11-apps imagemagick fonts-ipafont-gothic) ;;
    windows) want+=(g++-mingw-w64-i686 mingw-w64-i686-dev binutils-mingw-w64-i686 wine wine32:i386 libxinerama1:i386 zip unzip)
             need_i386=1 ;;
    *) echo "install-deps: unknown group '$g'" >&2; exit 2 ;;
  esac
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ "$need_i386" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq >/dev/null
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
