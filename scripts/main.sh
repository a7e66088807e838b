#!/usr/bin/env bash
# The main job: installs what the build needs, builds the Windows programs and the release flavour,
# gives a real photograph a colour cast and opens it in the workspace as a photo editor would:
# filterhost.exe runs the filter module Tintgate.8bf on it, the module starts Color.exe, and the
# user corrects the photo in the workspace window. OK writes the corrected photo; Cancel or
# closing the window leaves it as it was.
#
# The photograph is skimage/data/coffee.png, a sample image of scikit-image, taken from Debian's
# python3-skimage package: the .deb is fetched with `apt-get download` into build/sample-photos/
# and unpacked there with `dpkg-deb -x`; nothing is installed.
#
# Usage: scripts/main.sh         the workspace on $DISPLAY, or, without a display, on a virtual
#                                screen shown in the browser at the address it prints;
#                                output out/corrected-workspace.png
#        scripts/main.sh --demo  the same job unattended on a virtual screen: the regions drawn,
#                                Start and OK by a driver program; output out/corrected-workspace.png
#                                and pictures of the window in out/workspace-*.png (and
#                                out/first-run-question.png when the workspace asks it)
#        scripts/main.sh --cli   no window: colorcli takes the cast out with a white and a black
#                                reference region; output out/corrected.png
#
# A run records the ids of what it starts in build/mainjob/run.ids. A run that was killed (even
# with kill -9) leaves them there: the next run of the same checkout ends those processes, and
# the Wine programs of its prefix, before it starts anything; while a run is still going, another
# one is refused. (MAINJOB_DIR and MAINJOB_OUT move build/mainjob and out/ elsewhere, and
# MAINJOB_SKIP_BUILD=1 takes the builds as they are: the test of a killed run uses them.)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_ROOT:-$root/build}
job=${MAINJOB_DIR:-$build/mainjob}
out=${MAINJOB_OUT:-$root/out}

mode=workspace
case ${1:-} in
  "") ;;
  --cli) mode=cli ;;
  --demo) mode=demo ;;
  -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
  *) echo "main.sh: unknown option $1 (use --demo, --cli or nothing)" >&2; exit 2 ;;
esac

# The start time of a process (clock ticks after boot): with the id it names one process, never
# a later one that got the same id.
proc_start() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  # shellcheck disable=SC2086
  set -- $stat
  echo "${20}"
}
ids="$job/run.ids"
record() { # record ROLE PID... | record dir PATH
  local role=$1 pid
  shift
  if [[ $role == dir ]]; then echo "dir $1" >>"$ids"; return; fi
  for pid; do echo "$role $pid $(proc_start "$pid")" >>"$ids"; done
}
end_earlier_run() {
  local role rest pid start left i
  [[ -f $ids ]] || return 0
  while read -r role pid start; do
    if [[ $role == main && -n $start && $(proc_start "$pid") == "$start" ]]; then
      echo "main.sh: a run of this checkout is still going (process $pid); end it first" >&2
      exit 1
    fi
  done <"$ids"
  echo "main.sh: ending what an earlier run of this checkout left running"
  for signal in TERM KILL; do
    left=0
    while read -r role pid start; do
      [[ $role == main || $role == dir || -z $start ]] && continue
      [[ $(proc_start "$pid") == "$start" ]] || continue
      kill -"$signal" "$pid" 2>/dev/null || true
      left=1
    done <"$ids"
    [[ $left == 1 ]] || break
    for ((i = 0; i < 50; ++i)); do
      left=0
      while read -r role pid start; do
        [[ $role == main || $role == dir || -z $start ]] && continue
        [[ $(proc_start "$pid") == "$start" ]] && left=1
      done <"$ids"
      [[ $left == 1 ]] || break
      sleep 0.1
    done
  done
  while read -r role rest; do
    [[ $role == dir && $rest == "${TMPDIR:-/tmp}"/vscreen.* ]] && rm -rf "$rest"
  done <"$ids"
  # The workspace and the host it left are programs of this checkout's own Wine prefix.
  if [[ -f $job/wineprefix/system.reg ]]; then
    WINEPREFIX="$job/wineprefix" wineserver -k 2>/dev/null || true
    WINEPREFIX="$job/wineprefix" wineserver -w 2>/dev/null || true
  fi
  rm -f "$ids"
}
mkdir -p "$job"
end_earlier_run
echo "main $$ $(proc_start $$)" >"$ids"

if [[ ${MAINJOB_SKIP_BUILD:-} != 1 ]]; then
  "$root/scripts/setup-deps.sh"
  "$root/scripts/build.sh" release
fi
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

mkdir -p "$out"
# A cool cast: red and green lose gain, blue gains an offset, which also lifts the blacks.
cast="$out/cast.png"
convert "$photo" -channel R -evaluate multiply 0.82 -channel G -evaluate multiply 0.94 \
  -channel B -evaluate add 6% +channel -depth 8 "PNG24:$cast"

# White reference: the white lip of the cup at the top (600 x 400 photo); black reference: the
# dark table corner at the top left.
white=250,20,330,32
black=0,0,60,60
if [[ $mode == cli ]]; then
  "$colorcli" solve "$cast" --white "$white" --black "$black" --out "$out/corrected.png"
  echo "$out/corrected.png"
  rm -f "$ids"
  exit 0
fi

win="$build/win32"
if [[ ${MAINJOB_SKIP_BUILD:-} != 1 ]]; then
  "$root/scripts/build.sh" win32
  # The installer, as a user on Windows gets it (it also builds the 64-bit workspace and module).
  cmake --build "$win" --target installer
fi

# The install step: the product installed by its installer.
install_workspace() {
  # A Wine prefix of its own, with the product installed by its installer: the program folder, the
  # registry value of each module, the modules in the plug-in folder, and the English texts.
  export WINEPREFIX="$job/wineprefix" WINEDEBUG=${WINEDEBUG:--all}
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    mkdir -p "$WINEPREFIX"
    echo "main.sh: creating the Wine prefix $WINEPREFIX (once)"
    wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
  mkdir -p "$job"
  plugins='C:\EditorPlugins'
  # A language chosen in the workspace stays; a new user gets English.
  language=English.ini
  # (reg fails when nothing is stored yet: a new user.)
  chosen=$({ wine reg query 'HKCU\SOFTWARE\Chromira Plugin' /v LanguageFileName 2>/dev/null || true; } |
    sed -n 's/.*REG_SZ[[:space:]]*//p' | tr -d '\r')
  [[ -n $chosen ]] && language=$chosen
  wine "$win/Tintgate-Setup.exe" /S "/LANGUAGE=$language" "/PLUGINDIR=$plugins"
  module=$(winepath -u "$plugins\Tintgate.8bf")
  cp "$win/tools/filterhost/filterhost.exe" "$job/"
}

export WINEPREFIX="$job/wineprefix" WINEDEBUG=${WINEDEBUG:--all}
# Without a display, and always for the demo (its driver moves the mouse pointer): a virtual screen
# of our own, seen in a browser through noVNC. Everything started here ends on every way out.
source "$root/scripts/virtual-screen.sh"
host_pid= driver_pid= started_wine=
cleanup() {
  local pid
  for pid in $driver_pid $host_pid; do kill "$pid" 2>/dev/null || true; done
  if [[ -n $started_wine ]]; then wineserver -k 2>/dev/null || true; fi
  vscreen_stop
  rm -f "$ids"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
if [[ $mode == demo || -z ${DISPLAY:-} ]]; then
  vscreen_start
  record vscreen "${VSCREEN_PIDS[@]}"
  record dir "$VSCREEN_DIR"
  echo "main.sh: a virtual screen ($DISPLAY) runs the workspace; watch and work it in a browser at"
  echo "  $VSCREEN_URL"
fi

started_wine=1
install_workspace

# The host reads and writes BMP files.
convert "$cast" -depth 8 "BMP3:$job/cast.bmp"
result_bmp="$job/corrected.bmp"
rm -f "$result_bmp"
if [[ $mode == workspace ]]; then
  cat <<EOF
main.sh: opening the photo with its colour cast in the workspace window on display $DISPLAY.
  Left pane: the photo. Press the button of "White point (region)" and drag a rectangle over the
  white lip of the cup, the one of "Black point (region)" and drag over the dark table corner at
  the top left, then Start. The right pane shows the
  corrected photo. OK writes it; Cancel leaves the photo as it was.
EOF
fi
start_host() {
  wine "$job/filterhost.exe" "$(winepath -w "$module")" \
    "$(winepath -w "$job/cast.bmp")" "$(winepath -w "$result_bmp")" &
  host_pid=$!
  record host "$host_pid"
}
if [[ $mode != demo ]]; then start_host; fi

if [[ $mode == demo ]]; then
  shots="$job/shots"
  rm -rf "$shots"
  mkdir -p "$shots"
  rm -f "$out/first-run-question.png" "$out/workspace-before-start.png" \
    "$out/workspace-after-start.png"
  cp "$win/tools/demodriver/demodriver.exe" "$job/"
  echo "main.sh: the demo driver draws the regions $white (white) and $black (black), presses Start, then OK"
  # Started first: it drives only a workspace started after it, never one left by another run.
  wine "$job/demodriver.exe" "$(winepath -w "$shots")" "$white" "$black" &
  driver_pid=$!
  record driver "$driver_pid"
  start_host
  if ! wait "$driver_pid"; then
    driver_pid=
    echo "main.sh: the demo driver failed" >&2
    exit 1
  fi
  driver_pid=
  # The driver reads the pictures from the screen itself (BitBlt from the screen under Wine, the
  # X root as shown). Never take them with xwd: it draws every Wine popup lying over another
  # window as a black rectangle; `import -window root` would do as well.
  for f in first-run-question before-start after-start; do
    [[ -f $shots/$f.bmp ]] || continue
    name=$f
    [[ $f == first-run-question ]] || name=workspace-$f
    convert "$shots/$f.bmp" "PNG24:$out/$name.png"
    echo "$out/$name.png"
  done
fi

set +e
wait "$host_pid"
status=$?
set -e
host_pid=
case $status in
  0)
    convert "$result_bmp" "PNG24:$out/corrected-workspace.png"
    echo "$out/corrected-workspace.png"
    ;;
  2) echo "main.sh: cancelled in the workspace; the photo is unchanged ($cast)" ;;
  *) echo "main.sh: filterhost ended with status $status" >&2; exit "$status" ;;
esac
