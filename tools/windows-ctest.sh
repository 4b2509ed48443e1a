#!/usr/bin/env bash
# Runs the Windows build's tests under Wine; meant to run inside
# tools/with-xvfb.sh so that Wine's session starts with a display.
# One Wine server serves the whole run: test programs start side by side,
# and one that starts while an idle server shuts down loses its connection.
# A test that fails once for such a reason gets a second try; a real
# failure fails both times. Arguments go to ctest.
set -u
cd "$(dirname "$0")/.."
export WINEPREFIX=$PWD/build/windows/wineprefix
tools/wine-run.sh wineboot >/dev/null 2>&1
/usr/lib/wine/wineserver -p
ctest --preset windows --repeat until-pass:2 "$@"
code=$?
/usr/lib/wine/wineserver -k 2>/dev/null
exit $code
