#!/usr/bin/env bash
# Runs a command with DISPLAY set to an X server: the caller's, when DISPLAY
# is already set and answers, otherwise a fresh Xvfb started here on the
# first free display from :90 upward and stopped again when the command
# ends (also on failure or interruption). The exit code is the command's.
#
#   tools/with-xvfb.sh COMMAND [ARGS...]
#
# QUILLANTRIX_XVFB_FRESH=1 starts a fresh server even when DISPLAY answers.
# QUILLANTRIX_XVFB_SCREEN sets the screen geometry (default 1280x1024x24).
set -u

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi

display_answers() {
  if command -v xdpyinfo >/dev/null 2>&1; then
    DISPLAY=$1 xdpyinfo >/dev/null 2>&1
  elif command -v xset >/dev/null 2>&1; then
    DISPLAY=$1 xset q >/dev/null 2>&1
  else
    # Without a client to ask, trust the server's socket.
    local n=${1#:}
    n=${n%%.*}
    [ -S "/tmp/.X11-unix/X$n" ]
  fi
}

if [ -n "${DISPLAY:-}" ] && [ "${QUILLANTRIX_XVFB_FRESH:-0}" != 1 ] && display_answers "$DISPLAY"; then
  "$@"
  exit $?
fi

xvfb=$(command -v Xvfb) || {
  echo "with-xvfb.sh: Xvfb is not installed and no usable DISPLAY is set" >&2
  exit 127
}

work=$(mktemp -d "${TMPDIR:-/tmp}/with-xvfb.XXXXXX") || exit 1
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null
    # Give the server a moment to go, then make sure it has.
    for _ in $(seq 50); do
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
# The command runs in the foreground, so it keeps the usual signal
# dispositions (an interrupt from the terminal reaches it directly); a signal
# sent to this script alone ends it once the command has returned. Either
# way the server is stopped on the way out.
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Starts Xvfb on display :$1 and waits until it accepts connections (the
# server writes its display number to -displayfd once it does). Fails when
# the server exits, for example because another one took the number first.
start_server() {
  local n=$1 ready=$work/ready.$1
  : >"$ready"
  "$xvfb" ":$n" -screen 0 "${QUILLANTRIX_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp \
    -displayfd 3 3>"$ready" >"$work/xvfb.$n.log" 2>&1 </dev/null &
  xvfb_pid=$!
  for _ in $(seq 200); do
    if [ -s "$ready" ]; then
      return 0
    fi
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      wait "$xvfb_pid" 2>/dev/null
      xvfb_pid=
      return 1
    fi
    sleep 0.05
  done
  echo "with-xvfb.sh: Xvfb on :$n did not become ready within 10 s" >&2
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
  return 1
}

display=
for n in $(seq 90 189); do
  # A lock file or socket means the number is taken (perhaps by a stale
  # server; Xvfb would refuse it anyway).
  if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then
    continue
  fi
  if start_server "$n"; then
    display=:$n
    break
  fi
done
if [ -z "$display" ]; then
  echo "with-xvfb.sh: could not start Xvfb on any display from :90 to :189" >&2
  for log in "$work"/xvfb.*.log; do
    [ -s "$log" ] && tail -n 5 "$log" >&2
  done
  exit 1
fi

export DISPLAY=$display
"$@"
exit $?
