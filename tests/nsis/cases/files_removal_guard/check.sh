#!/usr/bin/env bash
# Everything refused is intact, and each refusal is logged with its reason.
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
user=${USER:-$(id -un)}
rm -f "$WINEPREFIX/dosdevices/r:"
present "$ZH_WORK/drive/root.txt"
present "$ZH_WORK/drive/sub/sub.txt"
present "$ZH_WORK/outside/precious.txt"
present "$ZH_WORK/outside/inner/deep.txt"
present "$ZH_WORK/toplink"
c="$WINEPREFIX/drive_c"
present "$c/windows/system32/kernel32.dll"
present "$c/windows/win.ini"
present "$c/users/$user"
present "$c/Program Files"

# A run that crosses an hour writes two files.
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_files_removal_guard_2*.log >"$log" 2>/dev/null || true
for p in 'R:\' 'r:/' '\\?\R:\' 'R:\sub\..' 'R:\\sub\\..\\'; do
  expect "|error   |"
  expect "|RemoveDirectoryRecursively|refuse to remove a volume root: $p"
done
expect "|RemoveDirectoryRecursively|refuse to remove a system folder: C:\\windows\\"
expect "|RemoveDirectoryRecursively|refuse to remove a system folder: C:\\windows\\system32\\drivers\\..\\."
expect "|RemoveDirectoryRecursively|refuse to remove a system folder: c:/WINDOWS/System32/"
expect "|RemoveDirectoryRecursively|refuse to remove a system folder: C:\\users\\$user"
expect "|RemoveDirectoryRecursively|refuse to remove a system folder: C:\\users\\$user\\.."
[ "$(grep -c 'refuse to remove a system folder' "$log")" = 6 ] || { echo "six system folder refusals expected"; fail=1; }
w=$(win "$ZH_WORK")
expect "|RemoveDirectoryRecursively|path is a link, not removed: $w\\toplink"
expect "|RemoveDirectoryRecursively|path is a link, not removed: $w\\toplink\\"
reject "will remove directory: R:"
reject "will remove directory: C:"
finish
