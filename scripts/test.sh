#!/usr/bin/env bash
# Installs what is missing, builds every flavour and runs every test:
# native (with sanitizers), 32-bit and 64-bit Windows under Wine and Xvfb, and a short run of each fuzz target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-deps.sh"
build=${BUILD_ROOT:-$root/build}
jobs=$(nproc)

status=0
run() { echo "== $*"; "$@" || status=1; }

"$root/scripts/build.sh" native
run ctest --test-dir "$build/native" --output-on-failure -j"$jobs"

for flavour in win32 win64; do
  "$root/scripts/build.sh" $flavour
  prefix="$build/$flavour/wineprefix"
  # Create the prefix once before tests start wine in parallel.
  WINEPREFIX="$prefix" WINEDEBUG=-all wineboot -i >/dev/null 2>&1 || true
  WINEPREFIX="$prefix" wineserver -w || true
  run xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$build/$flavour" --output-on-failure -j"$jobs"
done

"$root/scripts/build.sh" fuzz
for target in "$build"/fuzz/fuzz/fuzz_*; do
  [[ -x $target ]] || continue
  corpus=$(mktemp -d)
  seeds="$root/fuzz/corpus/$(basename "$target")"
  [[ -d $seeds ]] && cp -r "$seeds"/. "$corpus"/
  run "$target" -max_total_time=10 -print_final_stats=0 "$corpus"
  rm -rf "$corpus"
done

exit $status
