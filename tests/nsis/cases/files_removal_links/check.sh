#!/usr/bin/env bash
# Nothing a link led to was touched; each refusal is logged.
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
rm -f "$ZH_APPDATA/Ruzavor/ZaraziPrivate/t_removal_links"
c="$WINEPREFIX/drive_c"
present "$c/windows/zh_victim/precious.txt"
present "$c/windows/zh_victim/deep/deep.txt"
present "$ZH_WORK/outside/c/precious.txt"
present "$c/windows/system32/kernel32.dll"
present "$c/windows/win.ini"
rm -rf "$c/windows/zh_victim"
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_files_removal_links_2*.log >"$log" 2>/dev/null || true
expect "|EnsureRemoveDirectory|path is a link: C:\\users\\${USER:-$(id -un)}\\AppData\\Roaming\\Ruzavor\\ZaraziPrivate\\t_removal_links\\zh_victim"
expect "|EnsureRemoveDirectory|path is a link: C:\\users\\${USER:-$(id -un)}\\AppData\\Roaming\\Ruzavor\\ZaraziPrivate\\t_removal_links\\zh_victim\\deep"
expect "|EnsureRemoveDirectory|path is a link: $(win "$ZH_WORK")\\tree\\a\\b\\c"
# Each system-folder spelling is refused, or fails to open and removes nothing.
reject "will remove directory: \\\\?\\"
reject "will remove directory: \\\\"
reject "delete file successfully: C:\\windows"
finish
