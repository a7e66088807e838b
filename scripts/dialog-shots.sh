#!/usr/bin/env bash
# Screenshots of the workspace's dialogs and the example windows in English and Russian, on a virtual screen of their own.
# Usage: scripts/dialog-shots.sh [out-folder]   (default: build/shots; needs the win32 build)
# The window test holds each window until its screenshot is taken. Both languages run in the
# default (Western) locale: the windows show each file's texts in its own language's code page.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build/shots}" && cd "${1:-$root/build/shots}" && pwd)
rm -f "$out"/*.ready "$out"/*.done
tests=$root/build/win32/tests/workspace/mainform_window_tests.exe
examples=$root/build/win32/tests/examples/example_forms_window_tests.exe
export WINEPREFIX=${WINEPREFIX:-$root/build/win32/wineprefix} WINEDEBUG=-all
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
# Wine needs the display up before its first window.
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
watch() {
  while :; do
    for ready in "$out"/*.ready; do
      [ -e "$ready" ] || continue
      base=${ready%.ready}
      [ -e "$base.done" ] && continue
      DISPLAY=$display import -window root "$base.png"
      touch "$base.done"
    done
    sleep 0.2
  done
}
watch &
watcher=$!
trap 'kill $watcher $xvfb 2>/dev/null || true' EXIT
winout="Z:${out//\//\\}"
for language in English Russian; do
  DISPLAY=$display LC_ALL=C.UTF-8 TINTGATE_SHOTS_DIR="$winout" wine "$tests" \
    --gtest_filter="*DialogTexts*EveryCaption*/$language"
  DISPLAY=$display LC_ALL=C.UTF-8 TINTGATE_SHOTS_DIR="$winout" TINTGATE_SCREENSHOT_LANGUAGE=$language.ini wine "$examples" \
    --gtest_filter="*EditorEditsARecorded*:*TranslationIntoANewLanguage*:*EditorNumberBoxes*"
  DISPLAY=$display LC_ALL=C.UTF-8 TINTGATE_SHOTS_DIR="$winout" TINTGATE_SCREENSHOT_LANGUAGE=$language.ini wine "$tests" \
    --gtest_filter="*MenusOpenAtTheControl*"
  DISPLAY=$display LC_ALL=C.UTF-8 TINTGATE_SHOTS_DIR="$winout" wine "$tests" \
    --gtest_filter="*TStoredTextTest.ACollectionIsSavedAndOpenedUnderACyrillicName/$language"
done
ls "$out"/*.png
