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
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "$wine" wineboot -i >/dev/null 2>&1
      # Without a window manager, Wine waits about two seconds for one
      # whenever a window closes; unmanaged windows close at once.
      "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
      /usr/lib/wine/wineserver -w 2>/dev/null || true
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec "$wine" "$@"
