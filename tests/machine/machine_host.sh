#!/usr/bin/env bash
# The built installer on the machine's own folders (no OTF_INSTALLER_ROOT), kept
# off the real ones: it runs in a private mount namespace with tmpfs over
# /media and over the parents of the machine's local fonts folder and of
# fontconfig's cache, and with HOME in a test folder. Volume disc 3 is an ISO
# 9660 image with Joliet and Rock Ridge names, mounted with fuseiso as a user
# mounts a disc image.
#
# Usage: machine_host.sh MODE PROGRAM MAKE_DEMO LOOKUP_TEST CLOSE_BOX
#   root    as root: the disc found by its mount point /media/root/HOLMVERA-vol3,
#           two fonts installed byte-identical into /usr/local/share/fonts;
#   foreign the same, with the disc also mounted before it, by a user and
#           without allow_other, at /media/nobody/HOLMVERA-vol3, which root
#           may not enter: the run passes over that mount and installs from
#           the second;
#   user    as an ordinary user with a fresh HOME and no fonts folder: the
#           folder ~/.local/share/fonts is made by the install run (not by the
#           selection screen), the fonts land in it, fc-list run as that user
#           lists them;
#   xdg     the same with XDG_DATA_HOME set: the fonts go to $XDG_DATA_HOME/fonts;
#   closebox  as the user, one font installed, then the install screen, the
#           last window on view, closed with its close box (CLOSE_BOX sends the
#           window manager's message): the program ends with status 0 and its
#           temporary folder is gone;
#   lookup  names that differ from the mount points only in case are found,
#           others are not (LOOKUP_TEST, run in process inside the namespace).
# Exits 77 (skipped) where the machine refuses a mount namespace or FUSE.

set -Eeuo pipefail
mode=${1:?usage: machine_host.sh root|foreign|user|xdg|closebox|lookup PROGRAM MAKE_DEMO LOOKUP_TEST CLOSE_BOX}
program=${2:?program}
make_demo=${3:?make-demo script}
lookup_test=${4:?lookup test}
close_box=${5:?close-box tool}

skip() {
  echo "SKIP: $*" >&2
  exit 77
}

if [ -z "${OTF_MACHINE_NAMESPACE:-}" ]; then
  [ "$(id -u)" -eq 0 ] || skip "a private mount namespace with tmpfs mounts needs root"
  unshare -m --propagation private true 2>/dev/null || skip "the machine refuses a private mount namespace"
  OTF_MACHINE_NAMESPACE=1 exec unshare -m --propagation private "$0" "$@"
fi

source "$(dirname "$0")/../e2e/xsession.sh"

for tool in genisoimage fuseiso fusermount fc-list; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (packages: genisoimage fuseiso fuse3 fontconfig)"
done
[ -x "$program" ] || fail "$program is not built"
[ -c /dev/fuse ] || skip "there is no /dev/fuse"

# Covers a machine folder with a tmpfs for this namespace; a missing folder is
# made inside a tmpfs over its nearest existing parent. With a LEAF (a folder
# inside it) everything the folder held but the leaf is bound back, read-only,
# and the leaf is made empty: the leaf itself is not the mount point, because
# when something outside removes and makes again a folder that a mount covers,
# the kernel drops that mount in every namespace, and the run would then write
# into the machine's own folder. A marker in each tmpfs lets check_covers see
# that the cover still stands.
covers=()
cover_marker=.otf-machine-test-cover.$$
cover() {
  local folder=$1 leaf=${2:-} top=$1 kept below entry name
  while [ ! -d "$top" ]; do top=$(dirname "$top"); done
  # The entry of top on the way to the leaf stays out of the cover.
  kept=${folder#"$top"}/$leaf
  kept=${kept#/}
  kept=${kept%%/*}
  # The folder as it is under the cover, seen read-only in this namespace's own
  # /media (covered first), where no clean-up removes anything: nothing can
  # change the machine's files through it.
  below=/media/.otf-below${#covers[@]}
  if [ -n "$leaf" ]; then
    mkdir "$below"
    if ! mount --bind -o ro "$top" "$below" || ! findmnt -no OPTIONS "$below" | grep -qE '(^|,)ro(,|$)'; then
      umount "$below" 2>/dev/null || true
      skip "the machine refuses a read-only bind mount of $top"
    fi
  fi
  mount -t tmpfs -o mode=0755 tmpfs "$top" || skip "the machine refuses a tmpfs mount on $top"
  if [ -n "$leaf" ]; then
    for entry in "$below"/* "$below"/.[!.]* "$below"/..?*; do
      [ -e "$entry" ] || [ -L "$entry" ] || continue
      name=${entry##*/}
      [ "$name" != "$kept" ] || continue
      if [ -L "$entry" ]; then
        cp -P "$entry" "$top/$name"
      elif [ -d "$entry" ]; then
        mkdir "$top/$name"
        mount --bind "$entry" "$top/$name"
      else
        : >"$top/$name"
        mount --bind "$entry" "$top/$name"
      fi
    done
    umount "$below"
    rmdir "$below"
  fi
  mkdir -p "$folder/$leaf"
  : >"$top/$cover_marker"
  covers+=("$top")
}
# Fails unless every cover still stands: called before each run that writes.
check_covers() {
  local top
  for top in "${covers[@]}"; do
    mountpoint -q "$top" && [ -e "$top/$cover_marker" ] \
      || fail "the test's tmpfs over $top is gone (removed and made again outside?): a run now would write into the machine's own folders"
  done
}
cover /media  # first: the others look below their covers from it
cover /var/cache fontconfig
cover /usr/local/share fonts

# Disc 3 of the demo as an image, its folders named as the installer expects.
"$make_demo" "$WORK/demo" >/dev/null || fail "make-demo failed"
disc_tree="$WORK/demo/Volumes/HOLMVERA-vol3"
image="$WORK/HOLMVERA-vol3.iso"
genisoimage -quiet -V HOLMVERA-vol3 -J -R -o "$image" "$disc_tree" || fail "genisoimage failed"

# Mounts an ISO image with fuseiso, readable by every user.
mount_iso() {
  local iso=$1 point=$2
  mkdir -p "$point"
  fuseiso "$iso" "$point" -o allow_other,ro 2>"$WORK/fuseiso.log" \
    || skip "the machine refuses a FUSE mount: $(cat "$WORK/fuseiso.log")"
  mounted+=("$point")
  [ -d "$point/fonts" ] || [ -d "$point/FONTS" ] || fail "the mounted image shows no fonts folder"
}
_unmount_all() {
  local p
  for p in "${mounted[@]}"; do fusermount -u -z "$p" 2>/dev/null || true; done
}
mounted=()
# The FUSE servers go with their mounts; the namespace would otherwise outlive the test.
_machine_cleanup() {
  local status=$?
  trap - ERR  # the status handed on below must not end the cleanup, nor turn a skip into a failure
  set +eE
  _unmount_all
  (exit "$status")
  _cleanup
}
trap _machine_cleanup EXIT

if [ "$mode" = lookup ]; then
  [ -x "$lookup_test" ] || fail "the lookup test $lookup_test is not built"
  # A disc mastered elsewhere: label and folders in capitals.
  mkdir -p "$WORK/caps/FONTS/VOL3"
  cp "$disc_tree/fonts/vol3/TovrekStd-Light" "$WORK/caps/FONTS/VOL3/"
  genisoimage -quiet -V HOLMVERA-VOL3 -J -R -o "$WORK/caps.iso" "$WORK/caps" || fail "genisoimage failed"
  mount_iso "$WORK/caps.iso" /media/otf/HOLMVERA-VOL3
  for point in /media/otf/holmvera-vol7 /media/otf/HOLMVERA_vol5 /media/otf/HOLMVERA-vol12 /media/other/holmvera-VOL12; do
    mkdir -p "$point"
    mount -t tmpfs tmpfs "$point"
    mkdir -p "$point/fonts/vol$(grep -o '[0-9]*$' <<<"$point")"
  done
  check_covers
  env -u OTF_INSTALLER_ROOT OTF_MACHINE_LOOKUP=1 "$lookup_test" || fail "the lookup test failed"
  note "PASS: $mode"
  exit 0
fi

# Who runs the program, where its fonts go, and the folders the run has to
# make for them, outermost first.
case "$mode" in
root | foreign)
  uid=0 gid=0 user=root
  fonts=/usr/local/share/fonts
  run_as=() data=() made=()
  ;;
user | xdg | closebox)
  # A user with no entry in the password file and no fonts folder yet.
  uid=61234 gid=61234 user=otf-test
  run_as=(setpriv --reuid="$uid" --regid="$gid" --clear-groups --pdeathsig KILL)
  if [ "$mode" != xdg ]; then
    fonts="$WORK/home/.local/share/fonts"
    data=() made=("$WORK/home/.local" "$WORK/home/.local/share" "$fonts")
  else
    fonts="$WORK/home/data/fonts"
    data=(XDG_DATA_HOME="$WORK/home/data") made=("$WORK/home/data" "$fonts")
  fi
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac

chmod 0755 "$WORK"
mkdir -p "$WORK/home" "$WORK/tmp" "$WORK/run"
chmod 1777 "$WORK/tmp"
chmod 0700 "$WORK/run"
chown "$uid:$gid" "$WORK/home" "$WORK/run"
if [ "$mode" = foreign ]; then
  # A user's own mount of the disc, first in the mount table: FUSE lets only
  # that user in, and refuses root too. The user is nobody, as fusermount
  # wants a user with a name; fuseiso keeps no list of its mounts (-n) in that
  # user's home, which does not exist.
  owner=$(id -u nobody 2>/dev/null) && group=$(id -g nobody) || skip "there is no user nobody"
  as_owner=(setpriv --reuid="$owner" --regid="$group" --clear-groups)
  if ! "${as_owner[@]}" test -r /dev/fuse -a -w /dev/fuse; then
    # Every user may open it on a desktop; here it is made so in this namespace only.
    mknod -m 0666 /media/.fuse c "0x$(stat -c %t /dev/fuse)" "0x$(stat -c %T /dev/fuse)"
    mount --bind /media/.fuse /dev/fuse
  fi
  foreign=/media/nobody/HOLMVERA-vol3
  mkdir -p "$foreign"
  chown "$owner:$group" "$foreign"
  "${as_owner[@]}" fuseiso -n "$image" "$foreign" -o ro 2>"$WORK/fuseiso.log" \
    || skip "the machine refuses a user's FUSE mount: $(cat "$WORK/fuseiso.log")"
  mounted+=("$foreign")
  "${as_owner[@]}" test -d "$foreign/fonts/vol3" || fail "the user's own mount shows no fonts/vol3"
  ! ls "$foreign" >/dev/null 2>&1 || skip "root may enter other users' FUSE mounts here"
fi
point="/media/$user/HOLMVERA-vol3"
mount_iso "$image" "$point"
disc="$point/fonts/vol3"

# The environment of the user's desktop session, in the test folder.
session=(env -u OTF_INSTALLER_ROOT -u XDG_DATA_HOME HOME="$WORK/home" XDG_CACHE_HOME="$WORK/home/.cache"
         XDG_RUNTIME_DIR="$WORK/run" TMPDIR="$WORK/tmp" USER="$user" LOGNAME="$user" "${data[@]}")

# fontconfig's caches as they stand before the run, so that the look after it
# shows whether fontconfig notices the changed folder by itself.
check_covers
"${session[@]}" "${run_as[@]}" fc-list >/dev/null 2>&1 || fail "fc-list does not run as $user"

x_start
check_covers
APP_EXE=$(realpath "$program")
"${session[@]}" OTF_INSTALLER_SYSV=0x1070 \
  LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/../e2e/lsan.supp" \
  setpriv --pdeathsig KILL "${run_as[@]}" "$program" >"$APP_LOG" 2>&1 &
APP_PID=$!

select=$(walk_to_selection)
if [ ${#made[@]} -gt 0 ]; then
  [ ! -e "${made[0]}" ] || fail "the selection screen made $(find "${made[0]}" | tr '\n' ' ')"
fi

# The fonts folder is empty: the upper list holds all ten fonts of volume 3, in
# catalogue order, so rows 0 and 2 are TovrekStd-Light and TovrekStd-Bold.
installed=(TovrekStd-Light TovrekStd-Bold)
rows=(0 2)
if [ "$mode" = closebox ]; then installed=(TovrekStd-Light) rows=(0); fi
select_upper_rows "$select" "${rows[@]}"
press "$select" "$SELECT_H" 410 94 140 20          # インストール
install=$(win_wait "インストール")
press "$install" "$INSTALL_H" 376 131 106 21       # 実行

expected=$(printf '%s.otf\n' "${installed[@]}" | sort)
end=$((SECONDS + $(_limit "$E2E_WAIT")))
until [ "$(ls -A "$fonts" 2>/dev/null)" = "$expected" ]; do
  app_alive || fail "the program ended during the install run"
  [ "$SECONDS" -lt "$end" ] || fail "timed out waiting for the fonts in $fonts (it holds: $(ls -A "$fonts" 2>&1 | tr '\n' ' ' || true))"
  sleep 0.2
done
if [ "$mode" = closebox ]; then
  wait_idle
  [ -n "$(ls -A "$WORK/tmp")" ] || fail "the run made no temporary folder in $WORK/tmp"
  "$close_box" "$install" || fail "could not send the install screen the close box's message"
  app_wait_exit
  [ "$APP_STATUS" -eq 0 ] || fail "the program exited with $APP_STATUS after the close box"
else
  press "$install" "$INSTALL_H" 376 180 106 21     # 完了
  select=$(win_wait "インストールするフォントの一覧")
  press "$select" "$SELECT_H" 410 145 140 20       # 終了
  thanks=$(win_wait "インストールの終了")
  press "$thanks" "$THANKS_H" 464 376 93 20        # 了解
  app_wait_exit
  [ "$APP_STATUS" -eq 0 ] || fail "the program exited with $APP_STATUS after 了解"
fi

check_covers
for name in "${installed[@]}"; do
  cmp -s "$disc/$name" "$fonts/$name.otf" || fail "$name.otf differs from the disc file"
  [ "$(stat -c %u "$fonts/$name.otf")" = "$uid" ] || fail "$name.otf is not the user's"
done
[ -z "$(ls -A "$WORK/tmp")" ] || fail "the temporary folder is still there after the exit: $(ls -A "$WORK/tmp")"
for folder in "${made[@]}"; do
  [ "$(stat -c '%a %u' "$folder")" = "755 $uid" ] || fail "$folder was made as $(stat -c '%a %u' "$folder")"
done

# fontconfig, as the user runs it, knows the new fonts without being told.
listed=$("${session[@]}" "${run_as[@]}" fc-list --format '%{file}\n' 2>/dev/null || true)
for name in "${installed[@]}"; do
  grep -qxF "$fonts/$name.otf" <<<"$listed" || fail "fc-list as $user does not list $fonts/$name.otf"
done
note "PASS: $mode"
