#!/usr/bin/env bash
# Peak memory of the installer once its font selection screen is on view,
# against the menu window (the splash window's menu bar and backdrop, nothing
# more) once it is on view, each the median of interleaved runs on a private
# X server (xcb platform, no window manager).
#
# The installer walks its real road there, on a demo startup volume with
# volume disc 3 in the drive: the splash (3 s), "次へ", "同意する", driven with
# real mouse clicks. Peak memory is the kernel's high-water mark of the
# process's resident set (VmHWM), read once the program idles.
#
# Usage: selection_memory.sh RUNS PROGRAM MENU_WINDOW JPEG MAKE_DEMO
runs=${1:?usage: selection_memory.sh RUNS PROGRAM MENU_WINDOW JPEG MAKE_DEMO}
program=${2:?program}
peer=${3:?menu window}
jpeg=${4:?backdrop}
make_demo=${5:?make-demo script}
E2E_BUDGET=$((60 + runs * 60))
source "$(dirname "$0")/../tests/e2e/xsession.sh"

"$make_demo" "$WORK/startup" >/dev/null || fail "make-demo failed"
x_start

# The high-water mark of the program's resident set, in KiB, then the program stopped.
peak_and_stop() {
  local pid kib
  pid=$(program_pid) || fail "the program is gone"
  kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
  kill -TERM "$APP_PID" 2>/dev/null
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=
  echo "$kib"
}

ours() {
  app_start "$program" "$WORK/startup" 0x1070
  walk_to_selection >/dev/null
  wait_idle
  peak_and_stop
}

menu_window() {
  APP_EXE=$(realpath "$peer")
  setpriv --pdeathsig KILL "$peer" "$jpeg" >"$APP_LOG" 2>&1 &
  APP_PID=$!
  win_wait "Menu window" >/dev/null
  wait_idle
  peak_and_stop
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

ours >/dev/null  # warm-up
menu_window >/dev/null
: >"$WORK/ours" && : >"$WORK/peer"
for ((r = 0; r < runs; r++)); do
  if ((r % 2)); then
    menu_window >>"$WORK/peer"
    ours >>"$WORK/ours"
  else
    ours >>"$WORK/ours"
    menu_window >>"$WORK/peer"
  fi
done
o=$(median <"$WORK/ours")
p=$(median <"$WORK/peer")
awk -v o="$o" -v p="$p" -v runs="$runs" 'BEGIN {
  r = o / p
  print "Peak memory at the font selection screen (VmHWM), against the menu window on view"
  print "  ours: the demo startup volume, volume disc 3, walked to the selection screen with real clicks;"
  print "  menu window: the splash window'"'"'s menu bar and backdrop. Median of " runs " runs each, interleaved."
  print ""
  printf "  %10.1f MiB  ours, at the selection screen\n", o / 1024
  printf "  %10.1f MiB  the menu window\n", p / 1024
  print ""
  printf "  goal: peak memory at the selection screen: %.2f x the menu window (at most 1.2): %s\n\n", r, (r <= 1.2 ? "met" : "MISSED")
}'
