#!/usr/bin/env bash
# Installs every Debian package the build and the tests need (Debian 12). Safe to run again.
# Usage: scripts/setup-deps.sh [--bench]   (--bench adds OpenCV and libvips for the comparison benchmarks)
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config
  googletest
  libpng-dev libjpeg-dev libtiff-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 mingw-w64-tools
  wine wine32:i386 wine64 xvfb xauth x11-apps imagemagick
  clang libclang-rt-14-dev clang-format
  ffmpeg
  # dpkg-dev also unpacks the image libraries' Debian sources for colorcli.exe (scripts/debian-sources.sh).
  dpkg-dev
  # The Russian and French locale sources the path tests compile into the build tree; GNU time
  # measures the Linux colorcli's peak memory there.
  locales time
  nsis zip
  # The help files: chmcmd compiles them, chmlib reads them back in the tests.
  fp-utils libchm-dev
  # The main job without a display: a window manager on the virtual screen, a VNC server and the
  # browser viewer; chromium loads that viewer in the test.
  openbox x11vnc novnc websockify chromium
)
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(libopencv-dev libvips-tools)
fi

if [[ $(id -u) -eq 0 ]]; then
  SUDO=()
elif command -v sudo >/dev/null; then
  SUDO=(sudo)
else
  echo "setup-deps: run as root or install sudo" >&2
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

echo "setup-deps: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${SUDO[@]}" dpkg --add-architecture i386
fi
"${SUDO[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
