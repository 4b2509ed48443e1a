#!/usr/bin/env bash
# Runs a Windows program under Wine with a prefix of its own inside the
# build folder, created once (under a lock) on first use. Exit code and
# output are the program's own.
set -u
build_dir=${QUILLANTRIX_WINE_BUILD_DIR:-}
if [ -z "$build_dir" ]; then
  # The program lives in <build>/bin/; the prefix goes beside it.
  build_dir=$(cd "$(dirname "$1")/.." 2>/dev/null && pwd) || build_dir=$PWD
fi
export WINEPREFIX=${WINEPREFIX:-$build_dir/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
# The prefix's settings are made once; a prefix made before they changed
# gets them when the stamp names a newer set.
stamp=$WINEPREFIX/quillantrix-settings-2
if [ ! -f "$stamp" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$stamp" ]; then
      [ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot -i >/dev/null 2>&1
      # Without a window manager, Wine waits about two seconds for one
      # whenever a window closes; unmanaged windows close at once.
      "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
      # A program that crashes prints its stack and ends, instead of
      # waiting behind a crash dialog that nobody will close.
      "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
      /usr/lib/wine/wineserver -w 2>/dev/null || true
      touch "$stamp"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# A test program is started again when Wine failed to start it at all (an
# exit before GoogleTest began, which says nothing about the tests). A file
# named by TEST_PREMATURE_EXIT_FILE tells: GoogleTest overwrites it on
# starting and removes it when done, so only a program that never began
# leaves it as written here.
case " $* " in
  *" --gtest_"*) ;;
  *) exec "$wine" "$@" ;;
esac
marker=$(mktemp "${TMPDIR:-/tmp}/wine-run-start.XXXXXX") || exec "$wine" "$@"
trap 'rm -f "$marker"' EXIT
for attempt in 1 2 3; do
  printf 'not started' >"$marker"
  TEST_PREMATURE_EXIT_FILE=$marker "$wine" "$@"
  code=$?
  if [ "$code" -eq 0 ] || [ "$(cat "$marker" 2>/dev/null)" != "not started" ]; then
    exit "$code"
  fi
  echo "wine-run.sh: $(basename "$1") ended with $code before it started (attempt $attempt)" >&2
done
exit "$code"
