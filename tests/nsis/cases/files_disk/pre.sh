#!/usr/bin/env bash
# A volume of its own with a free space nobody else changes: an empty 64 MiB
# tmpfs, outside the work folder (the runner empties that folder).
set -euo pipefail
vol="$ZH_BUILD/files_disk_volume"
mkdir -p "$vol"
if mountpoint -q "$vol"; then umount "$vol"; fi
mount -t tmpfs -o size=64m files_disk "$vol" || { echo "cannot mount a tmpfs for the free-space cases"; exit 1; }
