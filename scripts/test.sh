#!/usr/bin/env bash
# Installs what is missing, builds every flavour and runs every test:
# native (with sanitizers), 32-bit and 64-bit Windows under Wine and Xvfb, and a short run of each fuzz target.
# The flavours are built one after another (each on every core), then their tests run side by side:
# each window test runs on a virtual screen and under a Wine server of its own (scripts/own-desktop.sh).
# Every phase prints its time and the machine's load when it ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_ROOT:-$root/build}
jobs=$(nproc)

status=0
passed=0
failed=0
began=$(date +%s)
# Runs one phase: its command, then its time in seconds and the load average.
phase() {
  local name=$1; shift
  local start=$SECONDS
  echo "== $name"
  "$@" || status=1
  echo "== phase $name: $((SECONDS - start)) s (load $(cut -d' ' -f1-3 /proc/loadavg))"
}
# Adds the counts of a ctest log to the totals printed at the end; a log without them is a failure.
count_ctest() {
  local line total fail
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -n 1) || true
  if [[ -z $line ]]; then
    status=1
    return
  fi
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  fail=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
  passed=$((passed + total - fail))
  failed=$((failed + fail))
}

phase setup-deps "$root/scripts/setup-deps.sh"
phase check-includes "$root/scripts/check-includes.sh"
phase check-format "$root/scripts/check-format.sh"
for flavour in native win32 win64 fuzz; do
  phase "build-$flavour" "$root/scripts/build.sh" $flavour
done
if ((status)); then
  echo "Stopped: a phase above failed." >&2
  exit 1
fi

# Each group of tests writes its own log; they are printed in a fixed order once all have ended.
logs=$(mktemp -d)
native_tests() {
  ctest --test-dir "$build/native" --output-on-failure -j"$jobs" >"$logs/native.log" 2>&1
}
wine_tests() {
  local flavour=$1 prefix="$build/$1/wineprefix"
  # Create the prefix once before tests start wine in parallel; the window tests copy its registry.
  WINEPREFIX="$prefix" WINEDEBUG=-all wineboot -i >/dev/null 2>&1 || true
  WINEPREFIX="$prefix" wineserver -w || true
  # A screen for the tests that need one but not for themselves, chosen free by the X server.
  env WINEPREFIX="$prefix" "$root/scripts/own-desktop.sh" "$root/scripts/with-wineserver.sh" \
    ctest --test-dir "$build/$flavour" --output-on-failure -j"$jobs" >"$logs/$flavour.log" 2>&1
}
fuzz_one() {
  local target=$1 name corpus seeds log
  name=$(basename "$target")
  corpus=$(mktemp -d)
  seeds="$root/fuzz/corpus/$name"
  [[ -d $seeds ]] && cp -r "$seeds"/. "$corpus"/
  log="$build/fuzz/$name.log"
  if "$target" -max_total_time=10 "$corpus" >"$log" 2>&1; then
    echo "== $name: $(grep -o 'Done [0-9]* runs' "$log" | tail -n 1), no finding"
  else
    echo "== $name: FAILED"; tail -n 40 "$log"; rm -rf "$corpus"; return 1
  fi
  rm -rf "$corpus"
}
fuzz_tests() {
  local target pids=() names=() i rc=0
  : >"$logs/fuzz.log"
  for target in "$build"/fuzz/fuzz/fuzz_*; do
    [[ -x $target ]] || continue
    names+=("$(basename "$target")")
  done
  # As many at a time as there are cores; each runs for a fixed ten seconds.
  for i in "${!names[@]}"; do
    while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
    fuzz_one "$build/fuzz/fuzz/${names[$i]}" >"$logs/fuzz-$i.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then echo ok >"$logs/fuzz-$i.status"; else echo failed >"$logs/fuzz-$i.status"; rc=1; fi
    cat "$logs/fuzz-$i.log" >>"$logs/fuzz.log"
  done
  return $rc
}

timed() { # name, command: runs it, writes its time and status beside its log
  local name=$1; shift
  local start=$SECONDS rc=0
  "$@" || rc=$?
  echo "$((SECONDS - start)) $rc $(cut -d' ' -f1-3 /proc/loadavg)" >"$logs/$name.time"
}
start=$SECONDS
echo "== tests: native, win32, win64 and fuzz side by side"
timed native native_tests &
timed win32 wine_tests win32 &
timed win64 wine_tests win64 &
timed fuzz fuzz_tests &
wait
for name in native win32 win64 fuzz; do
  echo "== tests-$name"
  cat "$logs/$name.log"
  read -r seconds rc load <"$logs/$name.time"
  ((rc == 0)) || status=1
  echo "== phase tests-$name: $seconds s (load at its end $load)"
  if [[ $name == fuzz ]]; then
    for f in "$logs"/fuzz-*.status; do
      [[ -e $f ]] || continue
      if [[ $(cat "$f") == ok ]]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
    done
  else
    count_ctest "$logs/$name.log"
  fi
done
echo "== phase tests (side by side): $((SECONDS - start)) s"
rm -rf "$logs"

# Test programs (each holding many cases) and fuzz targets, across all builds.
echo "== all phases: $(($(date +%s) - began)) s"
echo "$passed passed, $failed failed"
exit $status
