#!/usr/bin/env bash
# The built installer killed with SIGKILL while it writes a font into the fonts
# folder: afterwards no part of that font may stand there under any name.
#
# The program runs on a private X server and is driven there like a user
# would. The font is large and, where strace can trace the program, every
# write (and every in-kernel copy of a chunk) is held back a little, so the
# copy lasts long enough to be caught; the
# kill comes once /proc shows the program holding a file open in the fonts
# folder that has part of the font in it.
#
# Usage: kill_during_copy.sh PROGRAM MAKE_DEMO
program=${1:?usage: kill_during_copy.sh PROGRAM MAKE_DEMO}
make_demo=${2:?make-demo script}
source "$(dirname "$0")/../e2e/xsession.sh"

[ -x "$program" ] || fail "$program is not built"
root="$WORK/startup"
"$make_demo" "$root" >/dev/null || fail "make-demo failed"
disc="$root/Volumes/HOLMVERA-vol3/fonts/vol3"
fonts="$root/Library/Fonts"
fonts_before=$(ls -A "$fonts")

# TovrekStd-Medium, row 0 of the upper list, becomes a large font: its real
# bytes and then zeros.
big=TovrekStd-Medium
slow=()
if command -v strace >/dev/null && strace -f -qq -o /dev/null true 2>/dev/null; then
  truncate -s 32M "$disc/$big"
  # The program must die with strace, which would otherwise let it go on untraced.
  slow=(strace -f -qq -o /dev/null -e trace=write,copy_file_range
        -e inject=write,copy_file_range:delay_exit=20000 setpriv --pdeathsig KILL)
else
  note "strace cannot trace here; a larger font alone has to make the copy last"
  truncate -s 512M "$disc/$big"
fi
size=$(stat -c %s "$disc/$big")

x_start
app_start "$program" "$root" 0x1070 "${slow[@]}"
select=$(walk_to_selection)
select_upper_rows "$select" 0
press "$select" "$SELECT_H" 410 94 140 20            # インストール
install=$(win_wait "インストール")

target=$(program_pid) || fail "cannot find the program's process"
press "$install" "$INSTALL_H" 376 131 106 21         # 実行

# A file the program holds open in the fonts folder, with part of the font written.
caught=
end=$((SECONDS + $(_limit "$E2E_WAIT")))
while [ -z "$caught" ]; do
  while read -r fd; do
    written=$(stat -L -c %s "/proc/$target/fd/$fd" 2>/dev/null || echo 0)
    if [ "$written" -gt 0 ] && [ "$written" -lt "$size" ]; then
      caught="$(readlink "/proc/$target/fd/$fd" || true) ($written of $size bytes)"
      kill -KILL "$target"
      break
    fi
  done < <(find "/proc/$target/fd" -mindepth 1 -lname "$fonts/*" -printf '%f\n' 2>/dev/null || true)
  [ -z "$caught" ] || break
  kill -0 "$target" 2>/dev/null || fail "the program ended before its copy into the fonts folder was caught"
  [ "$SECONDS" -lt "$end" ] || fail "timed out waiting for the program to write into the fonts folder"
  sleep 0.005
done
note "killed while writing $caught"
app_wait_exit
[ "$APP_STATUS" -ne 0 ] || fail "the killed program reports success"

actual=$(ls -A "$fonts")
[ "$actual" = "$fonts_before" ] || fail "the fonts folder holds after the kill: $(tr '\n' ' ' <<<"$actual")"
cmp -s "$disc/TovrekStd-Light" "$fonts/TovrekStd-Light.otf" || fail "the font installed before the run changed"
# The temporary copy may outlive a killed program, but only whole.
for f in "$root"/tmp/otf-installer-*/*; do
  [ -e "$f" ] || continue
  cmp -s "$disc/$(basename "$f")" "$f" || fail "a part-written temporary copy was left: $f"
done
note "PASS"
