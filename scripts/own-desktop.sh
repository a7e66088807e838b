#!/usr/bin/env bash
# Runs a command on a virtual screen of its own and, with --prefix-from, in a Wine prefix and
# under a Wine server of its own, so that window tests that move the pointer and take the focus run
# side by side instead of one after another. The private prefix has its own registry (copied from
# BASE) and shares BASE's drive C, as the other tests under BASE do.
# With --timeout the command is ended after SECONDS, before the test's own guard, so that what it
# started still ends here.
#   own-desktop.sh [--prefix-from BASE] [--timeout SECONDS] COMMAND...
set -uo pipefail
base= limit=
while [[ ${1:-} == --* ]]; do
  case $1 in
    --prefix-from) base=$2; shift 2 ;;
    --timeout) limit=$2; shift 2 ;;
    *) echo "own-desktop: unknown option $1" >&2; exit 2 ;;
  esac
done
work=$(mktemp -d "${TMPDIR:-/tmp}/tintgate-desktop.XXXXXX")
xvfb=
cleanup() {
  if [[ -n ${WINEPREFIX:-} && -n $base ]]; then
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    rm -rf "$WINEPREFIX"
  fi
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# The X server picks a free display itself and names it on the pipe once it listens.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
if ! read -r -t 60 number <"$work/display" || [[ -z $number ]]; then
  echo "own-desktop: the virtual screen did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=:$number

if [[ -n $base ]]; then
  if [[ ! -f $base/system.reg ]]; then
    echo "own-desktop: $base is not a Wine prefix made before the tests" >&2
    exit 1
  fi
  prefix=$(mktemp -d "$base.own.XXXXXX")
  cp -a "$base"/*.reg "$base"/.update-timestamp "$base"/dosdevices "$prefix"/
  ln -s "$base/drive_c" "$prefix/drive_c"
  export WINEPREFIX=$prefix WINEDEBUG=-all
  # Started here, the server and the system processes hold nothing of the test's output open.
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c ver </dev/null >/dev/null 2>&1 || true
fi

if [[ -n $limit ]]; then
  timeout --kill-after=10 "$limit" "$@"
else
  "$@"
fi
