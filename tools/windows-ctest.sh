#!/usr/bin/env bash
# Runs the Windows build's tests under Wine; meant to run inside
# tools/with-xvfb.sh so that Wine's session starts with a display.
# One persistent Wine server serves the whole run: test programs start side
# by side, and one that starts while an idle server shuts down loses its
# connection and fails. The persistent server must be the first one: asked
# for while another server of the prefix still runs (wineboot's, lingering
# for a few seconds), it does not start at all, and that lingering server
# then shuts down under the tests. Arguments go to ctest.
set -u
cd "$(dirname "$0")/.."
export WINEPREFIX=$PWD/build/windows/wineprefix
wineserver=/usr/lib/wine/wineserver
# Creates the prefix on first use; its server is then waited for.
tools/wine-run.sh wineboot >/dev/null 2>&1
"$wineserver" -w 2>/dev/null
if ! "$wineserver" -p; then
  echo "windows-ctest.sh: could not start a persistent Wine server for $WINEPREFIX" >&2
  exit 1
fi
ctest --preset windows "$@"
code=$?
"$wineserver" -k 2>/dev/null
exit $code
