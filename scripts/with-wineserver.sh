#!/usr/bin/env bash
# Runs a command with one Wine server kept up for all of it, in the prefix WINEPREFIX names.
# Whichever Wine program starts the server lends it its standard error, and ctest then waits for
# that test until the server ends, that is until the last test has ended; started here, the server
# and the system processes hold this script's error output instead.
# Usage: WINEPREFIX=<prefix> scripts/with-wineserver.sh <command...>  (on the display to use)
set -uo pipefail
wineserver -p >/dev/null 2>&1
WINEDEBUG=-all wine cmd /c ver >/dev/null 2>&1 || true
"$@"
status=$?
wineserver -k >/dev/null 2>&1 || true
exit $status
