#!/usr/bin/env bash
# Configures and builds one flavour into build/<flavour>.
# Usage: scripts/build.sh native|win32|win64|fuzz|release [extra cmake args...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=$1; shift
dir=${BUILD_ROOT:-$root/build}/$flavour
args=(-G Ninja -S "$root" -B "$dir")
case $flavour in
  native)  args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTINTGATE_SANITIZE=ON) ;;
  release) args+=(-DCMAKE_BUILD_TYPE=Release) ;;
  win32)   args+=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake") ;;
  win64)   args+=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake") ;;
  fuzz)    args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                  -DTINTGATE_FUZZ=ON -DTINTGATE_TESTS=OFF -DTINTGATE_BENCH=OFF
                  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined") ;;
  *) echo "build.sh: unknown flavour $flavour" >&2; exit 2 ;;
esac
cmake "${args[@]}" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
