#!/usr/bin/env bash
# The built installer as its user meets it: its own process, real windows on a
# private X server, real mouse clicks, a demo startup volume with volume disc 3.
#
# Usage: real_windows.sh install|unsupported PROGRAM MAKE_DEMO
#   install      the whole road on Mac OS X 10.7: two fonts chosen, installed,
#                back to the selection, on to the finished screen and out;
#   unsupported  on 10.6.8 the splash ends on the unsupported-system notice,
#                whose "終了" quits.

mode=${1:?usage: real_windows.sh install|unsupported PROGRAM MAKE_DEMO}
program=${2:?program}
make_demo=${3:?make-demo script}
source "$(dirname "$0")/xsession.sh"

[ -x "$program" ] || fail "$program is not built"
root="$WORK/startup"
"$make_demo" "$root" >/dev/null || fail "make-demo failed"
disc="$root/Volumes/HOLMVERA-vol3/fonts/vol3"
fonts="$root/Library/Fonts"
installed_before=$(ls -A "$fonts")

# Only the program's own temporary folder may appear in tmp/, and only while it runs.
no_temporary_left() {
  local left
  [ -d "$root/tmp" ] || return 0
  left=$(find "$root/tmp" -mindepth 1 -maxdepth 1 -name 'otf-installer-*' 2>/dev/null)
  [ -z "$left" ] || fail "the temporary folder is still there after the exit: $left"
}

x_start

case "$mode" in
install)
  app_start "$program" "$root" 0x1070
  select=$(walk_to_selection)

  # The upper list holds the nine fonts not yet installed, in catalogue order:
  # rows 0 and 2 are TovrekStd-Medium and TovrekStd-Extra.
  select_upper_rows "$select" 0 2
  press "$select" "$SELECT_H" 410 94 140 20          # インストール
  install=$(win_wait "インストール")
  win_wait_gone "$select" "the selection screen"

  cancel_width=$(caption_width "$install" "$INSTALL_H" 376 180 106 21)
  [ "$cancel_width" -gt 0 ] || fail "the install screen's lower button shows no caption"
  press "$install" "$INSTALL_H" 376 131 106 21       # 実行

  wait_done "$install" "$cancel_width"

  press "$install" "$INSTALL_H" 376 180 106 21       # 完了
  select=$(win_wait "インストールするフォントの一覧")
  win_wait_gone "$install" "the install screen"
  press "$select" "$SELECT_H" 410 145 140 20         # 終了
  thanks=$(win_wait "インストールの終了")
  win_wait_gone "$select" "the selection screen"
  press "$thanks" "$THANKS_H" 464 376 93 20          # 了解
  app_wait_exit
  [ "$APP_STATUS" -eq 0 ] || fail "the program exited with $APP_STATUS after 了解"

  expected=$(printf '%s\n' TovrekStd-Extra.otf TovrekStd-Light.otf TovrekStd-Medium.otf)
  actual=$(ls -A "$fonts")
  [ "$actual" = "$expected" ] || fail "the fonts folder holds: $(tr '\n' ' ' <<<"$actual")"
  for name in TovrekStd-Medium TovrekStd-Extra; do
    cmp -s "$disc/$name" "$fonts/$name.otf" || fail "$name.otf differs from the disc file"
    is_font "$fonts/$name.otf" || fail "fc-scan does not read $name.otf as a font"
  done
  no_temporary_left
  ;;

unsupported)
  app_start "$program" "$root" 0x1068
  splash=$(win_wait "OpenType")
  notice=$(win_wait "インストール中断の確認" $((E2E_WAIT + 5)))
  win_visible "$splash" || fail "the splash window left the screen under the unsupported-system notice"
  ! title_visible "OpenType Font" || fail "the welcome screen opened on an unsupported system"
  press "$notice" "$NOTICE_H" 234 229 69 20          # 終了
  app_wait_exit
  [ "$APP_STATUS" -eq 0 ] || fail "the program exited with $APP_STATUS after 終了"
  [ "$(ls -A "$fonts")" = "$installed_before" ] || fail "the fonts folder changed: $(ls -A "$fonts" | tr '\n' ' ')"
  no_temporary_left
  ;;

*)
  fail "unknown mode $mode"
  ;;
esac

note "PASS: $mode"
