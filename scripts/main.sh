#!/usr/bin/env bash
# The main job: installs what the build needs, builds the release flavour, gives a real photograph
# a colour cast and lets colorcli take it out again with a white and a black reference region.
#
# The photograph is skimage/data/coffee.png, a sample image of scikit-image, taken from Debian's
# python3-skimage package: the .deb is fetched with `apt-get download` into build/sample-photos/
# and unpacked there with `dpkg-deb -x`; nothing is installed.
#
# Usage: scripts/main.sh        Output: out/corrected.png (the path is printed at the end)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_ROOT:-$root/build}

"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh" release
colorcli="$build/release/tools/colorcli/colorcli"

if [[ $(id -u) -eq 0 ]]; then SUDO=(); else SUDO=(sudo); fi

cache="$build/sample-photos"
photo="$cache/coffee.png"
if [[ ! -f $photo ]]; then
  mkdir -p "$cache"
  (
    cd "$cache"
    rm -f python3-skimage_*.deb
    if ! apt-get download -q python3-skimage >/dev/null 2>&1; then
      # An old or empty package list: refresh it once and try again.
      "${SUDO[@]}" apt-get update -qq
      apt-get download -q python3-skimage >/dev/null
    fi
    rm -rf unpacked
    dpkg-deb -x python3-skimage_*.deb unpacked
    found=$(find unpacked -path '*/skimage/data/coffee.png' | head -n 1)
    if [[ -z $found ]]; then
      echo "main.sh: coffee.png not found in python3-skimage" >&2
      exit 1
    fi
    cp "$found" coffee.png
    rm -rf unpacked python3-skimage_*.deb
  )
fi

mkdir -p "$root/out"
# A cool cast: red and green lose gain, blue gains an offset, which also lifts the blacks.
cast="$root/out/cast.png"
convert "$photo" -channel R -evaluate multiply 0.82 -channel G -evaluate multiply 0.94 \
  -channel B -evaluate add 6% +channel -depth 8 "PNG24:$cast"

# White reference: the white lip of the cup at the top (600 x 400 photo); black reference: the
# dark table corner at the top left.
white=250,20,330,32
black=0,0,60,60
"$colorcli" solve "$cast" --white "$white" --black "$black" --out "$root/out/corrected.png"
echo "$root/out/corrected.png"
