#!/usr/bin/env bash
# A demo run of scripts/main.sh killed with kill -9 in the middle, its driver too, so that its
# virtual screen, host and workspace keep running: the next demo run of the same checkout must end
# every process the first one recorded, must not touch the workspace the first one left (it would
# wait for it for ever), and must do its own job to the end.
# Usage: killed_run_test.sh SOURCE_DIR WORK_DIR     (the builds must be made: the test command's)
set -euo pipefail
source_dir=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
export MAINJOB_DIR=$work/job MAINJOB_OUT=$work/out MAINJOB_SKIP_BUILD=1
unset DISPLAY
ids=$MAINJOB_DIR/run.ids
first=
cleanup() {
  [[ -n $first ]] && kill -9 "$first" 2>/dev/null || true
  # Whatever a failed run left, by the ids it recorded.
  if [[ -f $ids ]]; then
    while read -r role pid start; do
      [[ $role == dir || $role == main ]] || kill -9 "$pid" 2>/dev/null || true
    done <"$ids"
  fi
  [[ -f $MAINJOB_DIR/wineprefix/system.reg ]] && WINEPREFIX=$MAINJOB_DIR/wineprefix wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
started() { [[ -n $2 && $(cut -d' ' -f22 "/proc/$1/stat" 2>/dev/null) == "$2" ]]; }

setsid "$source_dir/scripts/main.sh" --demo >"$work/first.log" 2>&1 &
first=$!
# Until the host runs, then once the workspace shows (the driver is at work).
for ((i = 0; i < 3000; ++i)); do
  grep -q '^host ' "$ids" 2>/dev/null && break
  kill -0 "$first" 2>/dev/null || { cat "$work/first.log" >&2; echo "killed_run_test: the first run ended early" >&2; exit 1; }
  sleep 0.1
done
grep -q '^host ' "$ids" || { cat "$work/first.log" >&2; echo "killed_run_test: the first run started no host" >&2; exit 1; }
sleep 3
kill -9 "$first"
first=
driver=$(awk '$1 == "driver" { print $2 }' "$ids")
[[ -n $driver ]] && kill -9 "$driver" 2>/dev/null || true
cp "$ids" "$work/first.ids"
left=0
while read -r role pid start; do
  [[ $role == main || $role == dir || $role == driver ]] && continue
  started "$pid" "$start" && left=$((left + 1))
done <"$work/first.ids"
echo "killed_run_test: the killed run left $left of its processes running"
((left > 0)) || { echo "killed_run_test: nothing was left running to end" >&2; exit 1; }

status=0
timeout 600 "$source_dir/scripts/main.sh" --demo >"$work/second.log" 2>&1 || status=$?
cat "$work/second.log"
[[ $status == 0 ]] || { echo "killed_run_test: the second run ended with $status" >&2; exit 1; }
grep -q "ending what an earlier run of this checkout left running" "$work/second.log" ||
  { echo "killed_run_test: the second run did not end the first one's processes" >&2; exit 1; }
[[ -f $MAINJOB_OUT/corrected-workspace.png ]] || { echo "killed_run_test: no corrected photo" >&2; exit 1; }
while read -r role pid start; do
  [[ $role == main || $role == dir ]] && continue
  if started "$pid" "$start"; then
    echo "killed_run_test: $role $pid of the killed run still runs" >&2
    exit 1
  fi
done <"$work/first.ids"
[[ ! -f $ids ]] || { echo "killed_run_test: the second run left its record" >&2; exit 1; }
echo "killed_run_test: the second run ended the first run's processes and did its job"
