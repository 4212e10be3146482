#!/usr/bin/env bash
set -euo pipefail
vol="$ZH_BUILD/files_disk_volume"
if mountpoint -q "$vol"; then umount "$vol"; fi
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
# A run that crosses an hour writes two files.
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_files_disk_2*.log >"$log" 2>/dev/null || true
grep -qF "|info    |" "$log" && grep -qF "\\files_disk_volume\\ free space is 64 MBs" "$log" \
  || { echo "log lacks the free-space line"; fail=1; }
grep -qF "|error   |" "$log" && grep -qF "|CheckDiskFreeSpace|GetDiskFreeSpaceEx failed, error: 3" "$log" \
  || { echo "log lacks the failed query"; fail=1; }
grep -qF "\\files_disk_volume\\not\\yet\\there free space is 64 MBs" "$log" \
  || { echo "log lacks the free-space line of the missing folder"; fail=1; }
[ "$(grep -c 'GetDiskFreeSpaceEx failed' "$log")" = 1 ] || { echo "only the missing volume may fail"; fail=1; }
finish
