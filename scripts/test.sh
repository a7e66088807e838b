#!/usr/bin/env bash
# Installs what is missing, builds every flavour and runs every test:
# native (with sanitizers), 32-bit and 64-bit Windows under Wine and Xvfb, and a short run of each fuzz target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-deps.sh"
build=${BUILD_ROOT:-$root/build}
jobs=$(nproc)

status=0
passed=0
failed=0
run() { echo "== $*"; "$@" || status=1; }
# Runs ctest and adds its counts to the totals printed at the end.
run_ctest() {
  local log
  log=$(mktemp)
  echo "== ctest $*"
  "$@" 2>&1 | tee "$log" || status=1
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [[ -z $line ]]; then
    status=1
  else
    local total fail
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    fail=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
    passed=$((passed + total - fail))
    failed=$((failed + fail))
  fi
  rm -f "$log"
}

run "$root/scripts/check-includes.sh"

"$root/scripts/build.sh" native
run_ctest ctest --test-dir "$build/native" --output-on-failure -j"$jobs"

for flavour in win32 win64; do
  "$root/scripts/build.sh" $flavour
  prefix="$build/$flavour/wineprefix"
  # Create the prefix once before tests start wine in parallel.
  WINEPREFIX="$prefix" WINEDEBUG=-all wineboot -i >/dev/null 2>&1 || true
  WINEPREFIX="$prefix" wineserver -w || true
  run_ctest env WINEPREFIX="$prefix" xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$root/scripts/with-wineserver.sh" ctest --test-dir "$build/$flavour" --output-on-failure -j"$jobs"
done

"$root/scripts/build.sh" fuzz
for target in "$build"/fuzz/fuzz/fuzz_*; do
  [[ -x $target ]] || continue
  name=$(basename "$target")
  corpus=$(mktemp -d)
  seeds="$root/fuzz/corpus/$name"
  [[ -d $seeds ]] && cp -r "$seeds"/. "$corpus"/
  log="$build/fuzz/$name.log"
  if "$target" -max_total_time=10 "$corpus" >"$log" 2>&1; then
    echo "== $name: $(grep -o 'Done [0-9]* runs' "$log" | tail -n 1), no finding"
    passed=$((passed + 1))
  else
    echo "== $name: FAILED"; tail -n 40 "$log"; status=1; failed=$((failed + 1))
  fi
  rm -rf "$corpus"
done

# Test programs (each holding many cases) and fuzz targets, across all builds.
echo "$passed passed, $failed failed"
exit $status
