#!/usr/bin/env bash
# Runs a test program on a private X server with Qt's xcb platform, under the
# openbox window manager where it is installed. Ends with the program's status,
# or with 77 (skipped) when no X server can be started here.
#
# Usage: with_x_server.sh PROGRAM [ARGS...]
set -uo pipefail
program=${1:?usage: with_x_server.sh PROGRAM [ARGS...]}
shift
[ -x "$program" ] || { echo "FAIL: $program is not built" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed (package xvfb)" >&2; exit 77; }
for tool in xdpyinfo xprop setpriv flock; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (packages x11-utils, util-linux)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/otf-x-XXXXXX")
xvfb='' wm=''
cleanup() {
  local status=$?
  trap - INT TERM HUP
  [ -z "$wm" ] || { kill -TERM "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; }
  [ -z "$xvfb" ] || { kill -TERM "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1 i
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# As in the e2e scripts: of this machine's test scripts, one starts its X
# server at a time, so that none race for a display number. The server itself
# does not hold the lock.
exec 9>"${TMPDIR:-/tmp}/otf-e2e-xvfb.lock"
flock 9
setpriv --pdeathsig KILL Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 \
  3>"$work/display" 9>&- >"$work/xvfb.log" 2>&1 &
xvfb=$!
for ((i = 0; i < 150; i++)); do
  [ ! -s "$work/display" ] && kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "SKIP: no X server could be started here:" >&2
  cat "$work/xvfb.log" >&2
  exit 77
fi
DISPLAY=":$(head -n 1 "$work/display" | tr -d '[:space:]')"
export DISPLAY
wait_for 150 xdpyinfo >/dev/null 2>&1 || { echo "FAIL: the X server on $DISPLAY does not answer" >&2; exit 1; }
exec 9>&-

if command -v openbox >/dev/null; then
  setpriv --pdeathsig KILL openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm=$!
  # It names itself on the root window once it manages the screen.
  managing() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  wait_for 150 managing || { echo "FAIL: openbox did not take the screen:" >&2; cat "$work/openbox.log" >&2; exit 1; }
else
  echo "note: openbox is not installed (package openbox); the windows get no window manager" >&2
fi

mkdir -m 700 "$work/runtime"
unset WAYLAND_DISPLAY
QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" "$program" "$@"
