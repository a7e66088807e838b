#!/usr/bin/env bash
# Runs the installer's test program in a Wine prefix made new for it, so that what it installs
# meets nothing of an earlier run or of the other tests: every case with an English interface, then
# the language preselection again with a Russian one and with one no language file matches.
#   run-installer-tests.sh PREFIX PROGRAM
set -euo pipefail
prefix=$1 program=$2
export WINEPREFIX=$prefix WINEDEBUG=-all
# Wine takes the interface language from LC_ALL even where that locale is not generated.
unset LC_MESSAGES LANGUAGE
if [[ -d $prefix ]]; then
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
fi
mkdir -p "$prefix"
LC_ALL=en_US.UTF-8 wineboot -i >/dev/null 2>&1
wineserver -w
status=0
LC_ALL=en_US.UTF-8 TINTGATE_EXPECTED_LANGUAGE=English.ini wine "$program" || status=1
for run in ru_RU.UTF-8:Russian.ini de_DE.UTF-8:English.ini; do
  echo "== interface language ${run%%:*}"
  LC_ALL=${run%%:*} TINTGATE_EXPECTED_LANGUAGE=${run#*:} wine "$program" \
    --gtest_filter=TInstaller.PreselectsTheLanguageOfTheSystemsInterface || status=1
done
# Whatever the test left running in this prefix ends with it.
wineserver -k 2>/dev/null || true
exit $status
