#!/usr/bin/env bash
# Runs the Windows build's tests under Wine; meant to run inside
# tools/with-xvfb.sh so that Wine's session starts with a display.
#
# One persistent Wine server serves the whole run: test programs start side
# by side, and one that starts while an idle server shuts down loses its
# connection and fails. Two things make that server work:
# - It must be the first server of the prefix: asked for while another one
#   still runs (wineboot's, lingering for a few seconds), it does not start
#   at all, and the lingering one then shuts down under the tests.
# - Wine's own background processes (services, the desktop) must be started
#   here, with their output going nowhere. The first test program would
#   otherwise start them, they would inherit its output pipe and, living as
#   long as the server, keep CTest waiting for that pipe to close.
# Arguments go to ctest.
set -u
cd "$(dirname "$0")/.."
export WINEPREFIX=$PWD/build/windows/wineprefix
wineserver=/usr/lib/wine/wineserver
# Creates the prefix on first use, then waits for its server to go.
tools/wine-run.sh wineboot >/dev/null 2>&1
"$wineserver" -w 2>/dev/null
if ! "$wineserver" -p; then
  echo "windows-ctest.sh: could not start a persistent Wine server for $WINEPREFIX" >&2
  exit 1
fi
tools/wine-run.sh wineboot </dev/null >/dev/null 2>&1
ctest --preset windows "$@"
code=$?
"$wineserver" -k 2>/dev/null
exit $code
