#!/usr/bin/env bash
# Runs the installer once for each amount of free space, with the user's
# roaming folder (the report folder's volume) on a small memory file system of
# its own (mounted at the user folder: the file layer walks every folder below
# it by handle and takes a mount point below it for a redirect): a private
# mount namespace,
# in which the report prefix's wineserver runs too (it renames and deletes
# files by name, so it must see the same folder). After each run the folder's
# files are copied out to $ZH_WORK/disk/<KB free> with the exit code, for
# check.sh to deliver with room again. The last run leaves results.txt.
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
report_ns_up
in_ns wineserver -k 2>/dev/null || true
in_ns wineserver -w 2>/dev/null || true
exec nsenter --net="$ZH_REPORT_NS" unshare --mount --propagation private bash -c '
  set -u
  . "$ZH_SRC/tests/nsis/lib/report_lib.sh"
  trap "wineserver -k 2>/dev/null; wineserver -w 2>/dev/null" EXIT
  for free in ${ZH_SMALL_DISK_FREE:-0 4 8 12 16 24 32 36 40 44 48 52 56 60 64 96}; do
    mount -t tmpfs -o size=512k,mode=0755 zh-small "$ZH_APPDATA" || exit 1
    mkdir -p "$ZH_LOGDIR" "$ZH_UPGRADE"
    # Wine itself starts before the folder is full: a cold start that finds
    # no room can fail to start the program at all (seen in the 64-bit
    # prefix), which would say nothing of the plug-in.
    wine cmd.exe /c exit 0 >/dev/null 2>&1 || true
    fill=$(( $(df --output=avail -B1024 "$ZH_APPDATA" | tail -1) - free ))
    if [ "$fill" -gt 0 ]; then
      dd if=/dev/zero of="$ZH_APPDATA/.filler" bs=1024 count="$fill" status=none 2>/dev/null || true
    fi
    "$@" >"$ZH_WORK/wine_$free.log" 2>&1
    echo $? >"$ZH_WORK/exit_$free"
    # Nothing of the run may hold the folder when it is copied and unmounted.
    wineserver -k 2>/dev/null; wineserver -w 2>/dev/null
    rm -f "$ZH_APPDATA/.filler"
    mkdir -p "$ZH_WORK/disk/$free"
    cp -a "$ZH_UPGRADE/." "$ZH_WORK/disk/$free/"
    umount "$ZH_APPDATA" || exit 1
  done
  exit 0
' bash "$@"
