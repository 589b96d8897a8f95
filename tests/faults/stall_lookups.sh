#!/usr/bin/env bash
# The built installer on a disc, or a fonts folder, whose look-ups stall: the
# window's thread never waits for them, the windows keep painting, and the
# quit item and the quit signals end the program within a second.
#
# Usage: stall_lookups.sh ROW-KIND PROGRAM MAKE_DEMO
# The rows, each a few runs of the program on a fresh demo folder with one
# folder of it served by the stalling FUSE file system (STALLING_FS):
#   volume-scan     the disc's look-up of fonts/vol3 stalls as 同意する starts
#                   the volume scan. Runs: the quit item; SIGTERM; a second
#                   SIGTERM right after the first.
#   install-checks  the look-up of the disc's font TovrekStd-Medium (row 0)
#                   stalls as the install loop checks it before its copy.
#                   Runs: the quit item; SIGTERM.
#   fonts-folder    the listing of the fonts folder stalls as the selection
#                   screen's scan reads it. Run: the quit item.
# The kinds of stall, each STALL_SECONDS (25) long:
#   intr            the drive gives a request up when the kernel interrupts it
#   dead            the drive answers no interrupt
# In every run, once the stall has begun (and not before the click that
# starts it): a thread of the program waits for it, never the main thread;
# the window on view repaints within a second; and the program's main thread
# has ended within a second of the quit, with the status the quit gives. With
# intr the whole process has ended by then. With dead the waiting thread stays
# until the drive answers, whatever the program does: the kernel holds it.
#
# Exits with 77 (skipped) where FUSE or a private mount namespace is refused.
mode=${1:?usage: stall_lookups.sh ROW-KIND PROGRAM MAKE_DEMO}
program=${2:?program}
make_demo=${3:?make-demo script}
row=${mode%-*}
kind=${mode##*-}
# A sanitizer build's leak check at exit stops every thread first, and one that
# waits on a dead drive never stops: the check would hold the exit.
[ "$kind" != dead ] || export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

skip() {
  echo "SKIP: $*" >&2
  exit 77
}

# The mounts live in a namespace of this test's own, so that none outlives it.
if [ -z "${OTF_STALL_NAMESPACE:-}" ]; then
  [ -x "${STALLING_FS:-}" ] || skip "the stalling FUSE file system is not built (libfuse3-dev)"
  [ -e /dev/fuse ] || skip "no /dev/fuse"
  unshare -m --propagation private true 2>/dev/null || skip "no private mount namespace here"
  OTF_STALL_NAMESPACE=1 exec unshare -m --propagation private "$0" "$@"
fi

E2E_BUDGET=${E2E_BUDGET:-100}
source "$(dirname "$0")/../e2e/xsession.sh"

[ -x "$program" ] || fail "$program is not built"
case "$row" in
volume-scan) ends=(quit sigterm sigterm-twice) ;;
install-checks) ends=(quit sigterm) ;;
fonts-folder) ends=(quit) ;;
*) fail "unknown row $row" ;;
esac
case "$kind" in
intr | dead) ;;
*) fail "unknown kind of stall $kind" ;;
esac
STALL_SECONDS=25

# The control files of the FUSE connections, for aborting one whose drive is dead.
mountpoint -q /sys/fs/fuse/connections || mount -t fusectl fusectl /sys/fs/fuse/connections 2>/dev/null || true

FUSE_PID=
# Serves FOLDER from the stalling file system, over a copy of what it held;
# further words are the stall's settings (STALL_LOOKUP=... or STALL_LISTING=...).
# Leaves the file system's log in FUSE_LOG.
stall_folder() {
  local folder=$1 backing="$WORK/backing.$RUN" end dev
  shift
  mv "$folder" "$backing"
  mkdir "$folder"
  FUSE_LOG="$WORK/fuse.$RUN.log"
  FUSE_MNT=$folder
  env STALL_SECONDS="$STALL_SECONDS" STALL_KIND="$kind" "$@" \
    setpriv --pdeathsig KILL "$STALLING_FS" "$backing" "$folder" -f >"$FUSE_LOG" 2>&1 &
  FUSE_PID=$!
  end=$((SECONDS + 10))
  until mountpoint -q "$folder"; do
    [ "$SECONDS" -lt "$end" ] || skip "the stalling file system did not mount: $(cat "$FUSE_LOG")"
    sleep 0.1
  done
  # A connection is named by its mount's device number; read from the mount
  # table, so that no request goes to the file system for it.
  dev=$(awk -v m="$folder" '$5 == m { d = $3 } END { print d }' /proc/self/mountinfo)
  [ -n "$dev" ] || fail "the mount table does not show $folder"
  FUSE_CONN=$(((${dev%%:*} << 20) | ${dev#*:}))
}

# Ends the file system however its stall stands: a request that answers no
# interrupt must not hold this up, nor the program's thread that waits for it.
stall_end() {
  [ -n "$FUSE_PID" ] || return 0
  fusermount3 -uz "$FUSE_MNT" 2>/dev/null || umount -l "$FUSE_MNT" 2>/dev/null || true
  kill -KILL "$FUSE_PID" 2>/dev/null || true
  wait "$FUSE_PID" 2>/dev/null || true
  FUSE_PID=
  # Its end closed the connection; should anything still hold it open, it is aborted.
  local abort="/sys/fs/fuse/connections/$FUSE_CONN/abort"
  [ ! -e "$abort" ] || echo 1 >"$abort" 2>/dev/null || true
}
# Before the program is killed and collected: one of its threads may wait on the drive.
trap 'status=$?; trap - ERR; stall_end; (exit $status); _cleanup' EXIT

# The main thread (or any, with "all") of process PID is in a wait of a file
# system: for a FUSE request, or for a look-up of the same name by another thread.
readonly FS_WAIT='fuse|request_wait_answer|d_alloc_parallel|d_wait_lookup'
waits_on_fs() {
  if [ "${2:-}" = all ]; then
    grep -qsE "$FS_WAIT" /proc/"$1"/task/*/wchan
  else
    grep -qsE "$FS_WAIT" "/proc/$1/wchan"
  fi
}

# The state letter of thread TID of process PID, or nothing once it is gone.
thread_state() { awk '{ sub(/.*\) /, ""); print $1 }' "/proc/$1/task/$2/stat" 2>/dev/null || true; }

# How many threads of process PID have not ended.
live_threads() {
  local pid=$1 task n=0 state
  for task in /proc/"$pid"/task/*; do
    state=$(thread_state "$pid" "${task##*/}")
    case "$state" in
    '' | Z | X) ;;
    *) n=$((n + 1)) ;;
    esac
  done
  echo "$n"
}

main_ended() {
  case "$(thread_state "$1" "$1")" in
  '' | Z | X) return 0 ;;
  *) return 1 ;;
  esac
}

ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }

# Waits for the stall to begin, and for a thread of the program to wait for it.
wait_stall() {
  local pid=$1 end=$((SECONDS + $(_limit 10)))
  until grep -q '^stall ' "$FUSE_LOG"; do
    app_alive || fail "the program ended before the stall began"
    [ "$SECONDS" -lt "$end" ] || fail "the stall did not begin: $(cat "$FUSE_LOG")"
    sleep 0.05
  done
  STALL_BEGAN=$SECONDS
  end=$((SECONDS + 3))
  until waits_on_fs "$pid" all; do
    [ "$SECONDS" -lt "$end" ] || fail "no thread of the program came to wait for the stall ($(cat /proc/"$pid"/task/*/wchan | tr "\0" " "))"
    sleep 0.05
  done
}

# Whether window ID, whose content is DESIGN_HEIGHT high, paints within a
# second what it newly shows: made wider, it must fill the strip that it now
# covers (black screen until then) with its background, as only the program can.
check_repaints() {
  local id=$1 design=$2 WIDTH HEIGHT X Y SCREEN WINDOW background start strip
  eval "$(xdotool getwindowgeometry --shell "$id")"
  background=$(pixels "$id" "$design" 4 4 1 1 | tr -d ' ')
  [ "$background" -gt 0 ] || fail "the window's background is as black as the screen: no test of its painting"
  start=$(date +%s%N)
  xdotool windowsize "$id" $((WIDTH + 60)) "$HEIGHT" || fail "could not widen window $id"
  for (( ; ; )); do
    strip=$(pixels "$id" "$design" $((WIDTH + 10)) 4 40 20 | tr -s ' \n' '\n' | sort -u | grep . || true)
    [ "$strip" != "$background" ] || break
    [ "$(ms_since "$start")" -lt 1000 ] || fail "the window did not paint what it newly showed within a second, during the stall (shows $(tr '\n' ' ' <<<"$strip"))"
    sleep 0.05
  done
}

# Ends the program as END says while the stall lasts: the quit item typed into
# window WIN, SIGTERM, or a second SIGTERM once the first has been taken.
end_program() {
  local pid=$1 how=$2 win=$3 start took
  start=$(date +%s%N)
  case "$how" in
  quit) xdotool windowfocus --sync "$win" key ctrl+q || fail "could not type Ctrl+Q" ;;
  sigterm) kill -TERM "$pid" ;;
  sigterm-twice)
    kill -TERM "$pid"
    # Signals of one kind do not queue: the second is sent once the first has left the pending set.
    while grep -qsE '^ShdPnd:.*[4-7c-f][0-9a-f]{3}$' "/proc/$pid/status" && [ "$(ms_since "$start")" -lt 500 ]; do
      sleep 0.005
    done
    kill -TERM "$pid" 2>/dev/null || true
    ;;
  esac
  until main_ended "$pid"; do
    [ "$(ms_since "$start")" -lt 3000 ] || fail "$how did not end the program's main thread within 3 s of the stall"
    sleep 0.01
  done
  took=$(ms_since "$start")
  [ "$took" -lt 1000 ] || fail "$how took $took ms to end the program's main thread during the stall"
  if [ "$kind" = intr ]; then
    until [ "$(live_threads "$pid")" -eq 0 ]; do
      [ "$(ms_since "$start")" -lt 1000 ] || fail "a thread of the program outlived $how by a second: $(cat /proc/"$pid"/task/*/wchan | tr "\0" " ")"
      sleep 0.01
    done
    took=$(ms_since "$start")
  fi
  local stayed
  stayed=$(live_threads "$pid")
  ! grep -q '^answered ' "$FUSE_LOG" || fail "the stall was over before the program ended"
  [ $((SECONDS - STALL_BEGAN)) -lt "$STALL_SECONDS" ] || fail "the stall was over before the program ended"
  stall_end  # lets a thread that waits on a dead drive go
  app_wait_exit 5
  case "$how:$APP_STATUS" in
  quit:0 | sigterm:0 | sigterm-twice:0 | sigterm-twice:143) ;;
  *) fail "$how ended the program with status $APP_STATUS" ;;
  esac
  note "$row, $kind stall: $how ended the program's main thread in $took ms (status $APP_STATUS;" \
    "$stayed thread(s) stayed for the drive)"
}

# One run of the row, ended as HOW says.
run() {
  local how=$1 root licence select win design pid
  RUN=$((${RUN:-0} + 1))
  root="$WORK/root.$RUN"
  APP_LOG="$WORK/program.$RUN.log"
  "$make_demo" "$root" >/dev/null || fail "make-demo failed"
  case "$row" in
  volume-scan) stall_folder "$root/Volumes/HOLMVERA-vol3" STALL_LOOKUP=/fonts/vol3 ;;
  install-checks) stall_folder "$root/Volumes/HOLMVERA-vol3" STALL_LOOKUP=/fonts/vol3/TovrekStd-Medium ;;
  fonts-folder) stall_folder "$root/Library/Fonts" STALL_LISTING=/ ;;
  esac
  app_start "$program" "$root" 0x1070
  if [ "$row" = install-checks ]; then
    select=$(walk_to_selection)
    select_upper_rows "$select" 0
    press "$select" "$SELECT_H" 410 94 140 20        # インストール
    win=$(win_wait "インストール")
    design=$INSTALL_H
    ! grep -q '^stall ' "$FUSE_LOG" || fail "the stall began before 実行 was pressed"
    press "$win" "$design" 376 131 106 21             # 実行
  else
    win=$(walk_to_licence)
    design=$LICENCE_H
    ! grep -q '^stall ' "$FUSE_LOG" || fail "the stall began before 同意する was pressed"
    press "$win" "$design" 476 386 89 20              # 同意する
  fi
  pid=$(program_pid) || fail "cannot find the program's process"
  wait_stall "$pid"
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    ! waits_on_fs "$pid" || fail "the main thread waits for the stall ($(cat "/proc/$pid/wchan"))"
    sleep 0.05
  done
  check_repaints "$win" "$design"
  end_program "$pid" "$how" "$win"
}

x_start
for how in "${ends[@]}"; do run "$how"; done
note "PASS: $mode"
