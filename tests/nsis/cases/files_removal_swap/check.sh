#!/usr/bin/env bash
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
sleep 0.2
grep -qx "swapped True" "$ZH_WORK/swapper.log" || { echo "the swap did not come mid-removal: $(cat "$ZH_WORK/swapper.log")"; fail=1; }
present "$ZH_WORK/outside/precious.txt"
present "$ZH_WORK/outside/inner/deep.txt"
present "$ZH_WORK/z_moved/z.txt"
absent "$ZH_WORK/tree/a"
wine "$ZH_BUILD/helpers/f_pending.exe" delete
# A run that crosses an hour writes two files.
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_files_removal_swap_2*.log >"$log" 2>/dev/null || true
# Wine's open follows the link: seen by handle, left in place. (On Windows
# the handle holds the link itself, which is then removed alone.)
expect "|EnsureRemoveDirectory|link leads out of the tree, left: $(win "$ZH_WORK/tree/z")"
reject "removing directory: $(win "$ZH_WORK/tree/z")"
finish
