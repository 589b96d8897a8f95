# Sourced by the scripts that run the built installer as a user would: a private
# X server, the program started on a prepared startup-volume folder, its screens
# found by their window titles and their buttons pressed with real mouse clicks.
#
# Every wait is bounded and says what it waited for when it gives up. The X
# server and the program are killed on every way out: by the EXIT trap, and by
# the kernel (parent-death signal) should this shell itself be killed.
#
# Needs: Xvfb (xvfb), xdotool, xwininfo (x11-utils), import (imagemagick),
# setpriv and flock (util-linux), od and awk.

set -Eeuo pipefail

# Seconds that any one wait may take; the whole script gets E2E_BUDGET.
E2E_WAIT=${E2E_WAIT:-30}
E2E_BUDGET=${E2E_BUDGET:-150}
_deadline=$((SECONDS + E2E_BUDGET))

_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/otf-e2e-XXXXXX")
XVFB_PID=
APP_PID=
APP_LOG="$WORK/program.log"

note() { echo "$*" >&2; }

fail() {
  # Once only: a failure inside $(...) also fails the command around it.
  [ ! -e "$WORK/failed" ] || exit 1
  : >"$WORK/failed"
  echo "FAIL: $*" >&2
  if [ -s "$APP_LOG" ]; then
    echo "--- what the program wrote:" >&2
    tail -n 40 "$APP_LOG" >&2
  fi
  exit 1
}

_cleanup() {
  local status=$?
  # Nothing in here may end the cleanup half way.
  trap - ERR INT TERM HUP
  set +eE
  if [ -n "$APP_PID" ]; then
    if kill -0 "$APP_PID" 2>/dev/null; then
      kill -KILL "$APP_PID" 2>/dev/null
      wait "$APP_PID" 2>/dev/null
    else
      wait "$APP_PID" 2>/dev/null
      echo "(the program had ended with status $?)" >&2
    fi
  fi
  if [ -n "$XVFB_PID" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
    kill -TERM "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
  chmod -R u+rwX "$WORK" 2>/dev/null
  rm -rf "$WORK"
  exit "$status"
}
trap _cleanup EXIT
trap 'fail "interrupted"' INT TERM HUP
trap 'fail "line $LINENO failed: $BASH_COMMAND"' ERR

for tool in Xvfb xdotool xwininfo import setpriv od awk; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (packages: xvfb xdotool x11-utils imagemagick util-linux)"
done

# Seconds left for a wait of at most $1 seconds, within the script's budget.
_limit() {
  local left=$((_deadline - SECONDS))
  [ "$left" -gt 0 ] || fail "the script ran out of its ${E2E_BUDGET} s"
  [ "$1" -lt "$left" ] && echo "$1" || echo "$left"
}

# Starts a private X server on a display nobody uses and points DISPLAY at it;
# the program gets the real xcb platform there, whatever the caller had set.
x_start() {
  # Named by the shell's process, so that shells running side by side each get their own.
  local fdfile="$WORK/display.$BASHPID" xlog="$WORK/xvfb.$BASHPID.log"
  : >"$fdfile"
  # X servers that start at the same moment race for a display number (and for
  # the locks that killed ones left): of this machine's test scripts, one
  # starts its server at a time. The server itself does not hold the lock.
  exec 9>"${TMPDIR:-/tmp}/otf-e2e-xvfb.lock"
  flock 9
  # -noreset: by default the server resets itself each time its last client
  # leaves (xdpyinfo below, each xdotool, a killed run of the program) and drops
  # every connection still being set up then, so a program starting at that
  # moment ends with "no display found".
  setpriv --pdeathsig KILL Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 \
    3>"$fdfile" 9>&- >"$xlog" 2>&1 &
  XVFB_PID=$!
  local end=$((SECONDS + $(_limit 15)))
  while [ ! -s "$fdfile" ]; do
    kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb did not start: $(cat "$xlog")"
    [ "$SECONDS" -lt "$end" ] || fail "timed out waiting for Xvfb to name its display"
    sleep 0.1
  done
  DISPLAY=":$(head -n 1 "$fdfile" | tr -d '[:space:]')"
  export DISPLAY
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
  end=$((SECONDS + $(_limit 15)))
  until xdpyinfo >/dev/null 2>&1 || xwininfo -root >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$end" ] || fail "timed out waiting for the X server on $DISPLAY"
    sleep 0.1
  done
  exec 9>&-
}

# Starts the program on the startup-volume folder ROOT with the system version
# SYSV; any further words are a command the program runs under (e.g. strace).
app_start() {
  local program=$1 root=$2 sysv=$3
  shift 3
  APP_EXE=$(realpath "$program")
  OTF_INSTALLER_ROOT="$root" OTF_INSTALLER_SYSV="$sysv" \
    LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$_here/lsan.supp" \
    setpriv --pdeathsig KILL "$@" "$program" >"$APP_LOG" 2>&1 &
  APP_PID=$!
}

app_alive() { kill -0 "$APP_PID" 2>/dev/null; }

# The program's own process: the one started, or the one below the commands
# it was started under.
program_pid() {
  local pid=$APP_PID i
  for ((i = 0; i < 8; i++)); do
    if [ "$(readlink "/proc/$pid/exe" 2>/dev/null || true)" = "$APP_EXE" ]; then
      echo "$pid"
      return 0
    fi
    pid=$(cat /proc/"$pid"/task/*/children 2>/dev/null | awk 'NF { print $1; exit }' || true)
    [ -n "$pid" ] || return 1
  done
  return 1
}

# Waits until the program sits in its event loop with nothing to do: its main
# thread blocked in poll, several times in a row. The framework drops clicks
# that come while a handler runs, so every click waits for this first.
wait_idle() {
  local pid calm=0 call timeout
  local end=$((SECONDS + $(_limit "$E2E_WAIT")))
  while [ "$calm" -lt 3 ]; do
    pid=$(program_pid || true)
    call=
    [ -z "$pid" ] || read -r call _ _ timeout _ 2>/dev/null <"/proc/$pid/syscall" || true
    # poll with a timeout (not the zero of a yield's look at the queue), or ppoll.
    if { [ "$call" = 7 ] && [ "$timeout" != 0x0 ]; } || [ "$call" = 271 ]; then
      calm=$((calm + 1))
    else
      calm=0
    fi
    app_alive || fail "the program ended while waiting for it to be idle"
    [ "$SECONDS" -lt "$end" ] || fail "timed out waiting for the program to be idle (main thread: ${call:-unknown})"
    sleep 0.05
  done
}

# Waits for the program to end and leaves its exit status in APP_STATUS.
# Not to be called in a subshell: only this shell can collect its child.
app_wait_exit() {
  local end=$((SECONDS + $(_limit "${1:-$E2E_WAIT}")))
  while app_alive; do
    [ "$SECONDS" -lt "$end" ] || fail "timed out waiting for the program to exit"
    sleep 0.1
  done
  APP_STATUS=0
  wait "$APP_PID" || APP_STATUS=$?
  APP_PID=
}

# The id of the visible window titled exactly TITLE, once there is one.
win_wait() {
  local title=$1 ids
  local end=$((SECONDS + $(_limit "${2:-$E2E_WAIT}")))
  for (( ; ; )); do
    ids=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null || true)
    if [ -n "$ids" ]; then
      [ "$(wc -l <<<"$ids")" -eq 1 ] || fail "more than one window titled \"$title\" is on view"
      wait_idle
      echo "$ids"
      return
    fi
    app_alive || fail "the program ended while waiting for the window \"$title\""
    [ "$SECONDS" -lt "$end" ] || fail "timed out waiting for the window \"$title\""
    sleep 0.1
  done
}

win_visible() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# Waits until the window with id ID is no longer on view (hidden or destroyed).
win_wait_gone() {
  local id=$1 what=$2
  local end=$((SECONDS + $(_limit "${3:-$E2E_WAIT}")))
  while win_visible "$id"; do
    [ "$SECONDS" -lt "$end" ] || fail "timed out waiting for $what to leave the screen"
    sleep 0.1
  done
}

# Whether a window titled exactly TITLE is on view now.
title_visible() { [ -n "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true)" ]; }

# The height of the menu bar above the content of window ID, whose content is
# DESIGN_HEIGHT high: the window holds both.
_menu_height() {
  local id=$1 design=$2 WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$id")"
  [ "$HEIGHT" -ge "$design" ] || fail "window $id is $HEIGHT high, less than its content's $design"
  echo $((HEIGHT - design))
}

# Clicks the middle of a control of window ID, given in the window's content
# coordinates (LEFT TOP WIDTH HEIGHT), then takes the pointer off the window so
# that no hover look stays on the control.
press() {
  local id=$1 design=$2 left=$3 top=$4 width=$5 height=$6
  local menu
  menu=$(_menu_height "$id" "$design")
  wait_idle
  xdotool mousemove --window "$id" $((left + width / 2)) $((menu + top + height / 2)) click 1 \
    || fail "could not click in window $id"
  xdotool mousemove 0 0
}

# Clicks at a point of window ID's content.
click_at() {
  local id=$1 design=$2 x=$3 y=$4 menu
  menu=$(_menu_height "$id" "$design")
  wait_idle
  xdotool mousemove --window "$id" "$x" $((menu + y)) click 1 || fail "could not click in window $id"
  xdotool mousemove 0 0
}

# The grey levels (0 to 255) of a rectangle of window ID's content, one line
# of pixels per line of output.
pixels() {
  local id=$1 design=$2 left=$3 top=$4 width=$5 height=$6 menu
  menu=$(_menu_height "$id" "$design")
  import -silent -window "$id" -crop "${width}x${height}+${left}+$((menu + top))" +repage -depth 8 gray:- \
    | od -An -v -tu1 -w"$width"
}

# How wide the text of a push button is, in pixels: the span of its dark
# pixels inside the button's border. Tells "キャンセル" from "完了" at a glance.
caption_width() {
  local id=$1 design=$2 left=$3 top=$4 width=$5 height=$6
  pixels "$id" "$design" $((left + 4)) $((top + 3)) $((width - 8)) $((height - 6)) | awk '
    { for (i = 1; i <= NF; i++) if ($i < 128) { if (min == "" || i < min) min = i; if (i > max) max = i } }
    END { print (min == "" ? 0 : max - min + 1) }'
}

# Waits until the install screen WINDOW's lower button reads "完了", which is
# much narrower than "キャンセル", whose width CANCEL_WIDTH gives.
wait_done() {
  local id=$1 cancel_width=$2 width end=$((SECONDS + $(_limit "$E2E_WAIT")))
  for (( ; ; )); do
    width=$(caption_width "$id" "$INSTALL_H" 376 180 106 21)
    [ "$width" -eq 0 ] || [ $((width * 3)) -ge $((cancel_width * 2)) ] || break
    app_alive || fail "the program ended during the install run"
    [ "$SECONDS" -lt "$end" ] || fail "timed out waiting for \"完了\" (caption $width px wide, \"キャンセル\" was $cancel_width)"
    sleep 0.1
  done
}

# The lines (0 = top) at which two columns of grey levels differ.
changed_lines() {
  paste -d ' ' "$1" "$2" | awk '$1 != $2 { print NR - 1 }'
}

# Whether fontconfig reads the file as a font.
is_font() {
  command -v fc-scan >/dev/null || fail "fc-scan is not installed (package fontconfig)"
  [ -n "$(fc-scan --format '%{family}' "$1" 2>/dev/null || true)" ]
}

# The heights of the screens' contents (the window adds its menu bar above).
readonly WELCOME_H=429 LICENCE_H=430 SELECT_H=428 INSTALL_H=325 THANKS_H=428 NOTICE_H=280

# From the start of the program to the agreement screen: the splash and the
# welcome screen's "次へ". Prints the agreement screen's window id.
walk_to_licence() {
  local splash welcome licence
  splash=$(win_wait "OpenType")
  welcome=$(win_wait "OpenType Font" $((E2E_WAIT + 5)))
  win_wait_gone "$splash" "the splash window"
  press "$welcome" "$WELCOME_H" 471 379 89 20        # 次へ
  licence=$(win_wait "フォントソフトウェア使用許諾契約書")
  win_wait_gone "$welcome" "the welcome screen"
  echo "$licence"
}

# From the start of the program to the font selection screen: on from the
# agreement with "同意する". Prints the selection screen's window id.
walk_to_selection() {
  local licence
  licence=$(walk_to_licence)
  press "$licence" "$LICENCE_H" 476 386 89 20        # 同意する
  win_wait "インストールするフォントの一覧"
  win_wait_gone "$licence" "the agreement screen"
}

# Selects rows of the selection screen's upper list (61, 64, 301 x 134), one
# click each. The first click, on row 0, shows how high a row is: the lines of
# the list that its highlight changes.
select_upper_rows() {
  local id=$1 row lines first='' height='' y end
  shift
  # Named by the shell's process, as in x_start.
  local x=$((61 + 250)) before="$WORK/list.before.$BASHPID" after="$WORK/list.after.$BASHPID"
  for row in "$@"; do
    pixels "$id" "$SELECT_H" "$x" 64 1 134 >"$before"
    if [ -z "$height" ]; then
      [ "$row" -eq 0 ] || fail "select_upper_rows must begin with row 0"
      y=8
    else
      y=$((first + row * height + height / 2))
    fi
    click_at "$id" "$SELECT_H" $((61 + 100)) $((64 + y))
    end=$((SECONDS + $(_limit 10)))
    for (( ; ; )); do
      pixels "$id" "$SELECT_H" "$x" 64 1 134 >"$after"
      lines=$(changed_lines "$before" "$after")
      [ -z "$lines" ] || break
      [ "$SECONDS" -lt "$end" ] || fail "clicking row $row of the font list highlighted nothing"
      sleep 0.1
    done
    if [ -z "$height" ]; then
      first=$(head -n 1 <<<"$lines")
      height=$(($(tail -n 1 <<<"$lines") - first + 1))
      [ "$height" -ge 8 ] && [ "$height" -le 40 ] || fail "row 0 of the font list looks $height pixels high"
    else
      grep -qx "$y" <<<"$lines" || fail "clicking row $row of the font list changed lines $(tr '\n' ' ' <<<"$lines")"
    fi
  done
}
