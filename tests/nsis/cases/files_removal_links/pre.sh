#!/usr/bin/env bash
# A victim folder in the Windows folder, reached from the user's folder
# through a link one level above the path to remove, and a folder outside
# reached through a link two levels above.
set -euo pipefail
win="$WINEPREFIX/drive_c/windows"
rm -rf "$win/zh_victim"
mkdir -p "$win/zh_victim/deep"
echo precious >"$win/zh_victim/precious.txt"
echo deep >"$win/zh_victim/deep/deep.txt"
private="$ZH_APPDATA/Ruzavor/ZaraziPrivate"
mkdir -p "$private"
rm -f "$private/t_removal_links"
ln -s "$win" "$private/t_removal_links"
mkdir -p "$ZH_WORK/tree/a" "$ZH_WORK/outside/c" "$ZH_WORK/plain/p"
echo precious >"$ZH_WORK/outside/c/precious.txt"
ln -s "$ZH_WORK/outside" "$ZH_WORK/tree/a/b"
echo p >"$ZH_WORK/plain/p/p.txt"
