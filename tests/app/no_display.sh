#!/usr/bin/env bash
# The built installer started where there is no display: it must say so in one
# line on stderr and end with the status 1, without a crash or a core file.
#
# Usage: no_display.sh PROGRAM
set -uo pipefail
program=${1:?usage: no_display.sh PROGRAM}
[ -x "$program" ] || { echo "FAIL: $program is not built" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/otf-no-display-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root/Library/Fonts" "$work/root/Volumes" "$work/cwd"
mkdir -m 700 "$work/runtime"

# A display number that no X server answers on.
free=
for n in $(seq 900 999); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then free=$n; break; fi
done
[ -n "$free" ] || { echo "FAIL: no free display number" >&2; exit 1; }

failed=0
# name | the DISPLAY given ("-" for none)
while IFS='|' read -r name display; do
  [ -n "$name" ] || continue
  env=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM
       OTF_INSTALLER_ROOT="$work/root" XDG_RUNTIME_DIR="$work/runtime")
  [ "$display" = - ] || env+=(DISPLAY="$display")
  rm -f "$work/cwd"/core*
  (cd "$work/cwd" && ulimit -c unlimited && exec "${env[@]}" timeout 30 "$program" \
    </dev/null >"$work/out" 2>"$work/err")
  status=$?
  lines=$(wc -l <"$work/err")
  why=
  [ "$status" -eq 1 ] || why="status $status, not 1"
  [ -z "$why" ] && [ "$lines" -ne 1 ] && why="$lines lines on stderr, not one"
  [ -z "$why" ] && ! grep -q 'no display' "$work/err" && why="stderr does not say that no display was found"
  [ -z "$why" ] && [ -s "$work/out" ] && why="it wrote to stdout"
  [ -z "$why" ] && compgen -G "$work/cwd/core*" >/dev/null && why="it left a core file"
  if [ -n "$why" ]; then
    echo "FAIL $name: $why; stderr:" >&2
    sed 's/^/  | /' "$work/err" >&2
    failed=1
  else
    echo "ok   $name: $(cat "$work/err")"
  fi
done <<CASES
NoDisplayNamed|-
DisplayWithoutAServer|:$free
CASES
exit "$failed"
