#!/usr/bin/env bash
# The built installer stopped from outside in the middle of an install, as a
# machine stops it, and what the next run makes of it.
#
# Usage: kill_during_copy.sh MODE PROGRAM MAKE_DEMO
#   kills-unnamed  KILLS (50) SIGKILLs at random moments of installs, in LANES (5)
#                  lanes side by side, each on its own X server and startup
#                  volume; each killed run is followed by the next, and each lane
#                  ends with a normal run. No part of a font may ever stand under
#                  its name; after the normal runs no part file and no temporary
#                  folder is left, and every font is there whole or not at all.
#   kills-named    the same on a FUSE pass-through (bindfs) that offers no
#                  unnamed temporary files, so every copy is written under a
#                  hidden part name; run in a private mount namespace.
#   sigterm        SIGTERM while a font is written: the program ends as its quit
#                  item does (status 0), its temporary folder goes, no part file stays.
#   stall          the disc is a FUSE file system (STALLING_FS) whose reads of the
#                  first font wait 5 s: the program's main thread never waits
#                  for them, and the quit item ends the program within a second.
#
# The program runs on a private X server and is driven there as a user would.
# For the kills its copies are slowed with strace, which holds back every
# in-kernel copy of a chunk; only the copy's worker thread makes those calls, so
# the windows are not slowed. Exits with 77 (skipped) where strace, a mount
# namespace or FUSE is refused.
mode=${1:?usage: kill_during_copy.sh kills-unnamed|kills-named|sigterm|stall PROGRAM MAKE_DEMO}
program=${2:?program}
make_demo=${3:?make-demo script}

skip() {
  echo "SKIP: $*" >&2
  exit 77
}

if { [ "$mode" = kills-named ] || [ "$mode" = stall ]; } && [ -z "${OTF_KILLS_NAMESPACE:-}" ]; then
  if [ "$mode" = kills-named ]; then
    command -v bindfs >/dev/null || skip "bindfs is not installed (package bindfs)"
  else
    [ -x "${STALLING_FS:-}" ] || skip "the stalling FUSE file system is not built (libfuse3-dev)"
  fi
  [ -e /dev/fuse ] || skip "no /dev/fuse"
  unshare -m --propagation private true 2>/dev/null || skip "no private mount namespace here"
  OTF_KILLS_NAMESPACE=1 exec unshare -m --propagation private "$0" "$@"
fi

case "$mode" in
kills-*) E2E_BUDGET=${E2E_BUDGET:-200} ;;
esac
source "$(dirname "$0")/../e2e/xsession.sh"

[ -x "$program" ] || fail "$program is not built"
strace -f -qq -o /dev/null true 2>/dev/null || skip "strace cannot trace here"
asan_options=${ASAN_OPTIONS:-}
# Every in-kernel copy of a chunk waits DELAY microseconds before it starts.
slowed() {
  # LeakSanitizer cannot look for leaks under ptrace: a sanitized program that
  # exits under strace would report its failure instead of the program's status.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  # With seccomp-bpf strace stops the program at those calls only, not at every call.
  slow=(strace -f -qq --seccomp-bpf -o /dev/null -e trace=copy_file_range -e "inject=copy_file_range:delay_enter=$1"
        setpriv --pdeathsig KILL)
}

# A demo startup volume whose three fonts in rows 0 to 2 of the selection list
# (TovrekStd-Medium, -Bold, -Extra) are SIZE long: their real bytes, then zeros.
make_root() {
  local root=$1 size=$2 f
  "$make_demo" "$root" >/dev/null || fail "make-demo failed"
  for f in TovrekStd-Medium TovrekStd-Bold TovrekStd-Extra; do
    truncate -s "$size" "$root/Volumes/HOLMVERA-vol3/fonts/vol3/$f"
  done
}

# From the start of the program to a pressed "実行" with rows 0 to 2 chosen;
# leaves the install screen's window id in INSTALL.
start_install() {
  local root=$1 select
  app_start "$program" "$root" 0x1070 "${slow[@]}"
  select=$(walk_to_selection)
  select_upper_rows "$select" 0 1 2
  press "$select" "$SELECT_H" 410 94 140 20            # インストール
  INSTALL=$(win_wait "インストール")
  press "$INSTALL" "$INSTALL_H" 376 131 106 21         # 実行
}

part_files() { find "$1" -name '.*.part' 2>/dev/null; }
temporary_folders() { find "$1/tmp" -mindepth 1 -maxdepth 1 -name 'otf-installer-*' 2>/dev/null; }

# Every entry of the fonts folder is a whole font, or (ALLOW_PARTS) a hidden part file.
check_fonts() {
  local root=$1 allow_parts=$2 disc="$1/Volumes/HOLMVERA-vol3/fonts/vol3" entry name
  for entry in "$root/Library/Fonts"/* "$root/Library/Fonts"/.*; do
    name=$(basename "$entry")
    case "$name" in
    . | .. | '*' | '.*') ;;
    .*.part) [ "$allow_parts" = yes ] || fail "a part file stands in the fonts folder: $name" ;;
    *.otf) cmp -s "$disc/${name%.otf}" "$entry" || fail "$name is not the whole font" ;;
    *) fail "the fonts folder holds $name" ;;
    esac
  done
}

# The fonts the last run placed go, so that the next run installs them again.
forget_fonts() {
  local f
  for f in TovrekStd-Medium TovrekStd-Bold TovrekStd-Extra; do rm -f "$1/Library/Fonts/$f.otf"; done
}

# The quit item's shortcut, typed into the install screen.
type_quit() {
  # With no window manager, the window has the focus only once it is given it.
  xdotool windowfocus --sync "$INSTALL" key ctrl+q || fail "could not type Ctrl+Q"
}

# When the process of that number started (clock ticks since boot), or nothing.
started_at() { awk '{ sub(/.*\) /, ""); print $20 }' "/proc/$1/stat" 2>/dev/null || true; }

# One lane of kills: KILLS installs each killed after a random wait of up to
# 1.5 s from "実行", then one normal run.
kill_lane() {
  local lane=$1 kills=$2 root=$3 k target wait started
  APP_LOG="$WORK/lane$lane.log"
  # X servers that start at the same moment can race for a display number.
  sleep "0.$((lane * 2))"
  x_start
  for ((k = 0; k < kills; k++)); do
    forget_fonts "$root"
    start_install "$root"
    # The width of "キャンセル", for the normal run to tell "完了" by.
    [ "$k" -gt 0 ] || CANCEL_WIDTH=$(caption_width "$INSTALL" "$INSTALL_H" 376 180 106 21)
    target=$(program_pid) || fail "lane $lane: cannot find the program's process"
    started=$(started_at "$target")
    wait=$((RANDOM % 1500))
    sleep "$((wait / 1000)).$(printf %03d $((wait % 1000)))"
    # Only while the process is still that run: a number freed by its end may
    # already name another test's process.
    [ "$(started_at "$target")" != "$started" ] || kill -KILL "$target" 2>/dev/null || true
    app_wait_exit
    [ "$APP_STATUS" -ne 134 ] || fail "lane $lane: the program aborted before it was killed"
    check_fonts "$root" "$ALLOW_PARTS"
  done
  forget_fonts "$root"
  echo "$(part_files "$root" | wc -l) $(temporary_folders "$root" | wc -l)" >"$WORK/lane$lane.left"
  # A normal run: not slowed, so a sanitized program looks for leaks again.
  slow=()
  export ASAN_OPTIONS=$asan_options
  start_install "$root"
  [ "$CANCEL_WIDTH" -gt 0 ] || fail "lane $lane: the install screen's lower button shows no caption"
  wait_done "$INSTALL" "$CANCEL_WIDTH"
  type_quit
  app_wait_exit
  [ "$APP_STATUS" -eq 0 ] || fail "lane $lane: the normal run exited with $APP_STATUS"
  [ -z "$(part_files "$root")" ] || fail "lane $lane: part files left: $(part_files "$root" | tr '\n' ' ')"
  [ -z "$(temporary_folders "$root")" ] || fail "lane $lane: temporary folders left: $(temporary_folders "$root" | tr '\n' ' ')"
  check_fonts "$root" no
  # Ended as it should, so that it leaves no lock of its display behind for the next server to race for.
  kill -TERM "$XVFB_PID" && wait "$XVFB_PID" 2>/dev/null || true
  for f in TovrekStd-Medium TovrekStd-Bold TovrekStd-Extra; do
    [ -f "$root/Library/Fonts/$f.otf" ] || fail "lane $lane: the normal run did not install $f (fonts: $(ls -A "$root/Library/Fonts" | tr "\n" " "))"
  done
}

kills() {
  local base=$WORK/lanes lanes=${LANES:-5} total=${KILLS:-50} lane i pids=() left folders_left parts=0 folders=0
  mkdir -p "$base"
  if [ "$mode" = kills-named ]; then
    mkdir -p "$WORK/backing"
    # Unmounted before the work folder goes, so that nothing of it stays busy.
    trap 'status=$?; trap - ERR; fusermount3 -uz "$WORK/lanes" 2>/dev/null; (exit $status); _cleanup' EXIT
    setpriv --pdeathsig KILL bindfs -f "$WORK/backing" "$base" >"$WORK/bindfs.log" 2>&1 &
    local end=$((SECONDS + 10))
    until mountpoint -q "$base"; do
      [ "$SECONDS" -lt "$end" ] || skip "bindfs did not mount: $(cat "$WORK/bindfs.log")"
      sleep 0.1
    done
    ALLOW_PARTS=yes
  else
    ALLOW_PARTS=no
  fi
  slowed 40000
  for ((lane = 0; lane < lanes; lane++)); do
    make_root "$base/$lane" 4M
    kill_lane "$lane" $(((total + lane) / lanes)) "$base/$lane" &
    pids+=($!)
  done
  for ((i = 0; i < ${#pids[@]}; i++)); do
    if ! wait "${pids[i]}"; then
      # Only the lanes not waited for yet: the number of one reaped may name another test's process now.
      kill -KILL "${pids[@]:i+1}" 2>/dev/null || true  # their X servers and programs go with them
      fail "a lane of kills failed"
    fi
  done
  for ((lane = 0; lane < lanes; lane++)); do
    read -r left folders_left <"$WORK/lane$lane.left"
    parts=$((parts + left))
    folders=$((folders + folders_left))
  done
  note "$total kills: $parts part files and $folders temporary folders were left, and the next runs removed them"
  [ "$mode" = kills-unnamed ] || [ "$parts" -gt 0 ] || note "(no kill came while a named part file was written)"
}

case "$mode" in
kills-unnamed | kills-named)
  kills
  ;;

sigterm)
  root="$WORK/startup"
  make_root "$root" 16M
  fonts_before=$(ls -A "$root/Library/Fonts")
  slowed 40000
  x_start
  start_install "$root"
  target=$(program_pid) || fail "cannot find the program's process"
  # SIGTERM once the program holds a file open in the fonts folder.
  end=$((SECONDS + $(_limit "$E2E_WAIT")))
  until find "/proc/$target/fd" -mindepth 1 -lname "$root/Library/Fonts/*" 2>/dev/null | grep -q .; do
    app_alive || fail "the program ended before it wrote into the fonts folder"
    [ "$SECONDS" -lt "$end" ] || fail "timed out waiting for the program to write into the fonts folder"
    sleep 0.005
  done
  kill -TERM "$target"
  app_wait_exit 5
  [ "$APP_STATUS" -eq 0 ] || fail "SIGTERM ended the program with status $APP_STATUS, not as the quit item does"
  [ -z "$(temporary_folders "$root")" ] || fail "the temporary folder was left: $(temporary_folders "$root")"
  [ -z "$(part_files "$root")" ] || fail "part files were left: $(part_files "$root")"
  check_fonts "$root" no
  note "PASS: SIGTERM during a copy ends the program as its quit item does"
  ;;

stall)
  # Volume disc 3 is a FUSE file system whose reads of TovrekStd-Medium (row 0) wait 5 s.
  root="$WORK/startup"
  make_root "$root" 4M
  volume="$root/Volumes/HOLMVERA-vol3"
  mv "$volume" "$WORK/disc"
  mkdir "$volume"
  trap 'status=$?; trap - ERR; fusermount3 -uz "$volume" 2>/dev/null || umount -l "$volume" 2>/dev/null; (exit $status); _cleanup' EXIT
  STALL_NAME=TovrekStd-Medium STALL_SECONDS=5 setpriv --pdeathsig KILL "$STALLING_FS" "$WORK/disc" "$volume" -f \
    >"$WORK/fuse.log" 2>&1 &
  end=$((SECONDS + 10))
  until mountpoint -q "$volume"; do
    [ "$SECONDS" -lt "$end" ] || skip "the stalling file system did not mount: $(cat "$WORK/fuse.log")"
    sleep 0.1
  done
  slow=()
  x_start
  start_install "$root"
  stalled=$SECONDS
  target=$(program_pid) || fail "cannot find the program's process"
  # A thread of the program waits for the disc, and it is never the main thread.
  end=$((SECONDS + 4))
  until grep -qsE "fuse|request_wait_answer" /proc/"$target"/task/*/wchan; do
    [ "$SECONDS" -lt "$end" ] || fail "no thread of the program came to wait for the stalled read ($(cat /proc/"$target"/task/*/wchan | tr "\0" " "))"
    sleep 0.05
  done
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    ! grep -qsE "fuse|request_wait_answer" "/proc/$target/wchan" || fail "the main thread waits for the stalled read"
    sleep 0.05
  done
  start=$(date +%s%N)
  type_quit
  app_wait_exit 3
  took=$((($(date +%s%N) - start) / 1000000))
  [ "$APP_STATUS" -eq 0 ] || fail "the quit item ended the program with status $APP_STATUS"
  [ "$took" -lt 1000 ] || fail "the quit item took $took ms to end the program during a stalled read"
  [ $((SECONDS - stalled)) -lt 5 ] || fail "the stall was over before the quit was tried"
  [ -z "$(temporary_folders "$root")" ] || fail "the temporary folder was left: $(temporary_folders "$root")"
  note "the quit item ended the program $took ms after it was typed, while a read stalled"
  ;;

*)
  fail "unknown mode $mode"
  ;;
esac
note "PASS: $mode"
